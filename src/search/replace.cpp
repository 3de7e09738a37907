/*
 * Replaces matches in a list of files in two phases: the paths and the pattern are checked first,
 * then each file is read, rewritten in memory and written back in turn. The text goes line by line
 * through the matcher, which fills a group buffer that the template expansion reads for each
 * match. An error in the second phase is recorded against its file and the loop goes on, so files
 * already written stay changed.
 */
#include "search/replace.hpp"

#include <charconv>

#include "filesystem/open_beneath.hpp"
#include "filesystem/text_file.hpp"
#include "workspace/paths.hpp"

namespace zuvo::search {

namespace {

// ASCII only, so a byte of a multi-byte UTF-8 character ends an unbraced name. '+' is not included
// either: "$+1" stays literal, while "${+1}" reaches group 1.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A reference that reads as an unsigned number (one leading '+' allowed) is a group number.
void append_group(std::string& out, std::string_view name, const RE2& regex, std::span<const re2::StringPiece> groups) {
  std::string_view digits = name.starts_with('+') ? name.substr(1) : name;
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  std::optional<std::size_t> index;
  // The whole name must be digits: "1px" stops from_chars early and a number too large for 64 bits
  // sets an error, so both are looked up as group names instead.
  if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
    index = static_cast<std::size_t>(number);
  } else {
    const auto& named = regex.NamedCapturingGroups();
    if (auto found = named.find(std::string(name)); found != named.end()) index = static_cast<std::size_t>(found->second);
  }
  // An unknown name, a number past the last group and a group that took no part in the match (null
  // data) all expand to nothing. A group that matched an empty string has non-null data and also
  // adds nothing.
  if (!index || *index >= groups.size() || groups[*index].data() == nullptr) return;
  out.append(groups[*index].data(), groups[*index].size());
}

// The entry of a path that a page sent with U+FFFD for bytes that were not UTF-8: the name it
// stood for cannot be found again from that text.
bool names_unreadable_file(std::string_view text) { return text.find("\xEF\xBF\xBD") != std::string_view::npos; }

}  // namespace

void to_json(nlohmann::ordered_json& out, const ReplaceResult& result) {
  out = nlohmann::ordered_json::object();
  out["filesChanged"] = result.files_changed;
  out["replacements"] = result.replacements;
  // Set before the loop so that a run without failures still gives an empty array rather than a
  // missing key. Each entry is a two-element array of path and message.
  out["failed"] = nlohmann::ordered_json::array();
  for (const auto& [path, message] : result.failed) out["failed"].push_back({path, message});
}

std::string replace_audit_detail(const ReplaceResult& result, std::size_t paths_given) {
  return std::to_string(result.replacements) + " replacements in " + std::to_string(result.files_changed) + " of " +
         std::to_string(paths_given) + " files";
}

// Copies literal stretches up to each '$' and then decides by the character after it. "a$$b$"
// gives "a$b$": the pair collapses to one dollar and the last one has nothing to refer to.
void expand_template(std::string& out, std::string_view replacement, const RE2& regex,
                     std::span<const re2::StringPiece> groups) {
  std::size_t i = 0;
  const std::size_t n = replacement.size();
  while (i < n) {
    auto dollar = replacement.find('$', i);
    if (dollar == std::string_view::npos) {
      out.append(replacement.substr(i));
      return;
    }
    out.append(replacement.substr(i, dollar - i));
    i = dollar;
    if (i + 1 >= n) {
      out += '$';
      return;
    }
    char next = replacement[i + 1];
    if (next == '$') {
      out += '$';
      i += 2;
    } else if (next == '{') {
      auto close = replacement.find('}', i + 2);
      // Without a closing brace the '$' is literal and the scan resumes at '{', so "${1" comes out
      // unchanged.
      if (close == std::string_view::npos) {
        out += '$';
        ++i;
        continue;
      }
      append_group(out, replacement.substr(i + 2, close - i - 2), regex, groups);
      i = close + 1;
    } else if (is_name_char(next)) {
      // The name runs as far as it can: "$1px" asks for a group called "1px", while "${1}px" gives
      // group 1 followed by "px".
      std::size_t end = i + 1;
      while (end < n && is_name_char(replacement[end])) ++end;
      append_group(out, replacement.substr(i + 1, end - i - 1), regex, groups);
      i = end;
    } else {
      out += '$';
      ++i;
    }
  }
}

Rewritten replace_in_text(const Matcher& matcher, std::string_view text, std::string_view replacement, bool expand) {
  Rewritten result;
  result.text.reserve(text.size());
  // Slot 0 is the whole match, hence the extra one. A literal replacement reads no groups, so one
  // slot is enough.
  std::vector<re2::StringPiece> groups(expand ? static_cast<std::size_t>(matcher.group_count()) + 1 : 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t line_end = text.find('\n', pos);
    std::size_t next = line_end == std::string_view::npos ? text.size() : line_end + 1;
    std::size_t body_end = line_end == std::string_view::npos ? text.size() : line_end;
    // For "ab\r\n" at position 0, line_end is 3, body_end becomes 2 and next is 4, so the pattern
    // sees "ab" and the last two bytes are copied afterwards. The body_end > pos test keeps an
    // empty first line from reading before the text. A '\r' without a '\n' stays in the body.
    if (line_end != std::string_view::npos && body_end > pos && text[body_end - 1] == '\r') --body_end;
    std::string_view body = text.substr(pos, body_end - pos);
    // End of the last match within this body. Replacing "1" by "X" in "a1b1" appends "a", "X",
    // "b", "X" while this moves from 0 to 2 to 4; the rest of the body follows after the loop.
    std::size_t copied = 0;
    matcher.for_each_match(body, groups, [&](std::size_t start, std::size_t end) {
      result.text.append(body.substr(copied, start - copied));
      if (expand) {
        expand_template(result.text, replacement, matcher.regex(), groups);
      } else {
        result.text.append(replacement);
      }
      ++result.count;
      copied = end;
      return true;
    });
    result.text.append(body.substr(copied));
    result.text.append(text.substr(body_end, next - body_end));
    pos = next;
  }
  return result;
}

Result<ReplaceResult> search_replace_files(const std::vector<std::filesystem::path>& roots,
                                           const std::vector<std::string>& paths, const SearchQuery& query,
                                           std::string_view replacement, const ReplaceSeams& seams) {
  // Every path is resolved before anything is read, so a bad one ends the call with nothing written.
  std::vector<std::optional<std::filesystem::path>> resolved;
  resolved.reserve(paths.size());
  for (const auto& text : paths) {
    auto path = workspace::resolve_in_workspace(roots, text);
    if (!path && path.error().kind() == ErrorKind::NotFound && names_unreadable_file(text)) {
      // An empty slot keeps this list in step with paths, and the second loop reports it as that
      // file's failure. Any other resolve error ends the whole call.
      resolved.emplace_back();
      continue;
    }
    if (!path) return fail(path.error());
    resolved.emplace_back(std::move(*path));
  }
  // Built before the first file is opened, so a refused pattern also ends the call with nothing
  // written.
  auto matcher = search_matcher(query);
  if (!matcher) return fail(matcher.error());

  ReplaceResult result;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!resolved[i]) {
      result.failed.emplace_back(paths[i], CommandError::invalid_input("the file's name is not valid UTF-8, so it cannot "
                                                                       "be found from its text: " + paths[i])
                                               .message());
      continue;
    }
    const std::filesystem::path& path = *resolved[i];
    auto failed = [&](const CommandError& error) { result.failed.emplace_back(workspace::path_text(path), error.message()); };
    auto opened = filesystem::open_in_roots(roots, path, filesystem::OpenFor::Reading);
    if (!opened) {
      failed(opened.error());
      continue;
    }
    auto file = filesystem::read_text_file(*opened);
    if (!file) {
      failed(file.error());
      continue;
    }
    // Taken from the opened file's own info, so it describes the file whose text was read, and
    // passed to the write along with the read's mtime_ms.
    filesystem::ExactVersion version{opened->info.st_mtim, opened->info.st_size};
    opened->fd.reset();
    // Only a regex query expands '$' references; for a literal query "$1" is inserted as typed.
    auto rewritten = replace_in_text(*matcher, file->content, replacement, query.is_regex);
    // The test is on matches, not on changed text: replacing "a" by "a" still writes the file and
    // counts it.
    if (rewritten.count == 0) continue;
    if (seams.after_read) seams.after_read(path);
    auto written = filesystem::write_text_file(path, rewritten.text, file->encoding, file->mtime_ms, {}, version);
    if (!written) {
      failed(written.error());
      continue;
    }
    // Counted only after a successful write, so a failed file adds to neither figure.
    ++result.files_changed;
    result.replacements += rewritten.count;
  }
  return result;
}

}  // namespace zuvo::search
