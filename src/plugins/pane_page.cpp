#include "plugins/pane_page.hpp"

#include <sys/stat.h>

#include <re2/re2.h>

#include <map>

#include "common/base64.hpp"
#include "common/regex_classes.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "plugins/file_read.hpp"
#include "plugins/listing.hpp"
#include "plugins/manifest.hpp"

namespace zuvo::plugins {

namespace {

constexpr std::string_view kPolicy =
    "default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src data:; form-action 'none'; base-uri 'none'";

std::string space() { return "[" + std::string(kSpaceClass) + "]"; }
// One character that is neither a word character nor ">".
std::string non_word_in_tag() { return "[^>" + std::string(kWordClass) + "]"; }

// \b around "link" and before "rel" as classes: a non-word character after "<link" and another
// right before "rel" (the same one when a single character stands between them).
std::string stylesheet_pattern() {
  auto nw = non_word_in_tag();
  auto s = space();
  return "(?is)<link" + nw + "(?:[^>]*" + nw + ")?rel" + s + "*=" + s + "*[\"']?stylesheet[\"']?[^>]*>";
}
// The leading \b of the next two is checked in code (starts_word).
std::string href_pattern() { return "(?is)href" + space() + "*=" + space() + "*[\"']([^\"']+)[\"']"; }
std::string src_pattern() { return "(?i)src" + space() + "*=" + space() + "*([\"'])([^\"']+)[\"']"; }
// White space or ">" after "<head", so "<header>" is not taken for the head.
std::string head_pattern() { return "(?i)<head(?:" + space() + "[^>]*)?>"; }

RE2::Options pattern_options() {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);
  return options;
}

// A word boundary before text[at], given that text[at] is a word character.
bool starts_word(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  auto decoded = decode_utf8_at(text, start);
  return !(decoded.valid && is_word_char(decoded.code));
}

// The next match at or after `from` that begins on a word boundary; groups[0] is the whole match.
bool find_word_match(const RE2& re, std::string_view text, std::size_t from, re2::StringPiece* groups, int count) {
  while (from <= text.size()) {
    if (!re.Match(text, from, text.size(), RE2::UNANCHORED, groups, count)) return false;
    auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    if (starts_word(text, start)) return true;
    from = start + decode_utf8_at(text, start).length;
  }
  return false;
}

class Inliner {
 public:
  Inliner(const std::filesystem::path& page_folder, const std::filesystem::path& plugin_folder)
      : page_folder_(page_folder), plugin_folder_(plugin_folder) {}

  std::string stylesheets(std::string_view text) {
    RE2 link(stylesheet_pattern(), pattern_options());
    RE2 href(href_pattern(), pattern_options());
    std::string out;
    re2::StringPiece match;
    std::size_t at = 0;
    while (at <= text.size() && link.Match(text, at, text.size(), RE2::UNANCHORED, &match, 1)) {
      auto start = static_cast<std::size_t>(match.data() - text.data());
      out.append(text.substr(at, start - at));
      std::string_view element(match.data(), match.size());
      re2::StringPiece groups[2];
      if (find_word_match(href, element, 0, groups, 2)) {
        auto* css = cached(styles_, {groups[1].data(), groups[1].size()}, out, &Inliner::stylesheet_text);
        if (css && *css && fits(out, (*css)->size() + 15)) {
          out += "<style>" + **css + "</style>";
        } else if (css) {
          css->reset();  // never to be inlined: its text need not stay
        }
      }
      at = start + match.size();
      if (match.empty()) break;
    }
    if (at < text.size()) out.append(text.substr(at));
    return out;
  }

  std::string sources(std::string_view text) {
    RE2 src(src_pattern(), pattern_options());
    std::string out;
    re2::StringPiece groups[3];
    std::size_t at = 0;
    while (at <= text.size() && find_word_match(src, text, at, groups, 3)) {
      auto start = static_cast<std::size_t>(groups[0].data() - text.data());
      out.append(text.substr(at, start - at));
      std::string_view value(groups[2].data(), groups[2].size());
      std::string_view quote(groups[1].data(), groups[1].size());
      if (value.starts_with("data:")) {
        out.append(groups[0].data(), groups[0].size());
      } else if (auto* url = cached(images_, value, out, &Inliner::image_url); url && *url && fits(out, (*url)->size() + 6)) {
        out += "src=" + std::string(quote) + **url + std::string(quote);
      } else {
        if (url) url->reset();
        out += "src=\"\"";
      }
      at = start + groups[0].size();
    }
    if (at < text.size()) out.append(text.substr(at));
    return out;
  }

 private:
  std::filesystem::path page_folder_;
  std::filesystem::path plugin_folder_;
  // Each distinct file is read and encoded once per page; what cannot fit is forgotten.
  using Cache = std::map<std::filesystem::path, std::optional<std::string>>;
  Cache styles_;
  Cache images_;

  // The cached text for what `value` names, read on first use; null once the answer is full or
  // when the value names nothing inside the plugin.
  std::optional<std::string>* cached(Cache& cache, std::string_view value, const std::string& out,
                                     std::optional<std::string> (Inliner::*read)(const std::filesystem::path&)) {
    if (out.size() >= kPaneAnswerBudget) return nullptr;
    auto path = resolve_page_resource(page_folder_, plugin_folder_, value);
    if (!path) return nullptr;
    auto [slot, fresh] = cache.try_emplace(*path);
    if (fresh) slot->second = (this->*read)(*path);
    return &slot->second;
  }

  static bool fits(const std::string& out, std::size_t more) { return out.size() + more <= kPaneAnswerBudget; }

  std::optional<std::string> stylesheet_text(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    if (ext.size() != 4 || (ext[1] | 0x20) != 'c' || (ext[2] | 0x20) != 's' || (ext[3] | 0x20) != 's') return std::nullopt;
    auto bytes = read_file_bounded(path, kPaneFileMaxBytes);
    if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
    std::string escaped;
    escaped.reserve(bytes->size());
    std::string_view rest = *bytes;
    for (auto found = rest.find("</style"); found != std::string_view::npos; found = rest.find("</style")) {
      escaped.append(rest.substr(0, found));
      escaped += "<\\/style";
      rest.remove_prefix(found + 7);
    }
    escaped.append(rest);
    return escaped;
  }

  std::optional<std::string> image_url(const std::filesystem::path& path) { return image_data_url(path); }
};

std::optional<std::string_view> media_type(const std::filesystem::path& path) {
  auto ext = path.extension().string();
  if (ext.empty()) return std::nullopt;
  std::string lower;
  for (char c : ext.substr(1)) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  if (lower == "svg") return "image/svg+xml";
  if (lower == "png") return "image/png";
  if (lower == "jpg" || lower == "jpeg") return "image/jpeg";
  if (lower == "gif") return "image/gif";
  if (lower == "webp") return "image/webp";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> image_data_url(const std::filesystem::path& path) {
  auto type = media_type(path);
  if (!type) return std::nullopt;
  auto bytes = read_file_bounded(path, kPaneFileMaxBytes);
  if (!bytes) return std::nullopt;
  return "data:" + std::string(*type) + ";base64," + base64_encode(*bytes);
}

std::optional<std::filesystem::path> resolve_page_resource(const std::filesystem::path& page_folder,
                                                           const std::filesystem::path& plugin_folder,
                                                           std::string_view value) {
  auto path = value.substr(0, value.find_first_of("?#"));
  if (path.empty() || path.find(':') != std::string_view::npos) return std::nullopt;
  if (path.front() == '/' || path.front() == '\\') return std::nullopt;
  auto joined = page_folder;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) joined /= std::string(path.substr(start, i - start));
      start = i + 1;
    }
  }
  std::error_code error;
  auto canonical = std::filesystem::canonical(joined, error);
  if (error || !is_inside(canonical, plugin_folder)) return std::nullopt;
  return canonical;
}

std::string inline_pane_html(std::string_view page, const std::filesystem::path& page_folder,
                             const std::filesystem::path& plugin_folder) {
  Inliner inliner(page_folder, plugin_folder);
  auto styled = inliner.stylesheets(page);
  auto text = inliner.sources(styled);
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPolicy) + "\">";
  RE2 head(head_pattern(), pattern_options());
  re2::StringPiece match;
  if (!head.Match(text, 0, text.size(), RE2::UNANCHORED, &match, 1)) return meta + text;
  auto end = static_cast<std::size_t>(match.data() - text.data()) + match.size();
  text.insert(end, meta);
  return text;
}

Result<std::string> build_pane_page(const std::filesystem::path& plugins_dir, std::string_view id, std::string_view pane) {
  auto folder = TRY(plugin_folder(plugins_dir, id));
  auto manifest = TRY(read_manifest(folder));
  const PaneContribution* entry = nullptr;
  for (const auto& candidate : manifest.contributes.panes) {
    if (candidate.id == pane) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) return fail(CommandError::not_found("pane " + std::string(pane) + " in plugin " + std::string(id)));
  auto page_path = TRY(plugin_file(plugins_dir, id, entry->html));
  struct stat info {};
  if (::stat(page_path.c_str(), &info) != 0) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
  if (static_cast<std::uintmax_t>(info.st_size) > kPaneFileMaxBytes) {
    return fail(CommandError::invalid_input(entry->html + " is larger than 2 MB"));
  }
  auto bytes = read_file_bounded(page_path, kPaneFileMaxBytes);
  if (!bytes && bytes.error() == std::errc::file_too_large) {
    return fail(CommandError::invalid_input(entry->html + " is larger than 2 MB"));
  }
  if (!bytes || !is_valid_utf8(*bytes)) return fail(CommandError::encoding(entry->html));
  std::error_code error;
  auto canonical_folder = std::filesystem::canonical(folder, error);
  if (error) return fail(CommandError::io(error));
  return inline_pane_html(*bytes, page_path.parent_path(), canonical_folder);
}

Result<std::string> load_plugin_image(const std::filesystem::path& plugins_dir, std::string_view id,
                                      std::string_view path) {
  auto file = TRY(plugin_file(plugins_dir, id, path));
  auto url = image_data_url(file);
  if (!url) return fail(CommandError::invalid_input(std::string(path) + " is not an SVG, PNG, JPEG, GIF or WebP image under 2 MB"));
  return std::move(*url);
}

}  // namespace zuvo::plugins
