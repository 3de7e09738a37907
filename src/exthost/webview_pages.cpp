/*
 * Keeps each page's document and allowed folders in a mutex-guarded registry and answers the page
 * server's requests from it. exthost_page_set checks the input, resolves the folders and stores
 * the page; serve_webview_page later looks the page up and returns its HTML or a file. A file
 * request is decoded into names, joined to an absolute path, resolved on disk and matched against
 * the page's roots before it is opened. page_server_port starts the server on demand with a
 * handler that shares the same registry.
 */
#include "exthost/webview_pages.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "common/mime_for_path.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "filesystem/open_beneath.hpp"
#include "workspace/paths.hpp"

namespace zuvo::exthost {

namespace {

// Has no leading slash because it is compared after serve_webview_page has stripped the slashes
// from the request path.
constexpr std::string_view kDocumentPath = "__zuvo/index.html";

media::WebResponse bad_path() { return media::text_response(400, "bad path"); }
media::WebResponse not_found() { return media::text_response(404, "not found"); }

}  // namespace

void PageRegistry::set(const std::string& handle, WebviewPage page) {
  std::lock_guard lock(mutex_);
  pages_.insert_or_assign(handle, std::move(page));
}

void PageRegistry::remove(const std::string& handle) {
  std::lock_guard lock(mutex_);
  pages_.erase(handle);
}

std::optional<WebviewPage> PageRegistry::find(const std::string& handle) const {
  std::lock_guard lock(mutex_);
  auto found = pages_.find(handle);
  if (found == pages_.end()) return std::nullopt;
  // Returns a copy made under the lock, so a request can go on using its page while set or remove
  // changes the map.
  return found->second;
}

bool is_webview_handle(std::string_view handle) {
  // The empty test must come first, since front() and back() need at least one character.
  if (handle.empty() || handle.size() > 63 || handle.front() == '-' || handle.back() == '-') return false;
  return std::ranges::all_of(handle, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

Status exthost_page_set(PageRegistry& registry, std::string_view handle, std::string html,
                        const std::vector<std::string>& roots) {
  if (html.size() > kMaxPageHtml) return fail(CommandError::invalid_input("the webview page is too large"));
  if (!is_webview_handle(handle)) return fail(CommandError::invalid_input("not a webview handle: " + std::string(handle)));
  WebviewPage page{std::move(html), {}};
  for (const auto& root : roots) {
    std::error_code error;
    // Stored roots are real paths because serve_webview_page compares them with a file's real
    // path; a root still holding a link would not match.
    auto resolved = std::filesystem::canonical(std::filesystem::path(root), error);
    if (!error) page.roots.push_back(std::move(resolved));
  }
  registry.set(std::string(handle), std::move(page));
  return {};
}

std::optional<std::vector<std::string>> webview_path_segments(std::string_view rest) {
  std::vector<std::string> segments;
  while (true) {
    // Splitting comes before decoding, so an escaped "%2F" does not start a new segment. With no
    // slash left, substr(0, npos) takes the whole rest as the last segment.
    auto slash = rest.find('/');
    auto raw = rest.substr(0, slash);
    std::string decoded;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        decoded += raw[i];
        continue;
      }
      // Both digits must lie inside this segment: "%4" has size 2 and fails at i = 0, while "%41"
      // has size 3 and decodes to 4 * 16 + 1 = 65, "A".
      if (i + 2 >= raw.size()) return std::nullopt;
      int high = hex_value(raw[i + 1]);
      int low = hex_value(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (!is_valid_utf8(decoded)) return std::nullopt;
    segments.push_back(std::move(decoded));
    if (slash == std::string_view::npos) return segments;
    rest.remove_prefix(slash + 1);
  }
}

media::WebResponse serve_webview_page(const PageRegistry& registry, std::string_view handle, std::string_view path) {
  // A path of slashes alone makes the search return npos; min turns that into the size, so substr
  // yields an empty rest instead of throwing.
  auto rest = path.substr(std::min(path.find_first_not_of('/'), path.size()));
  auto page = registry.find(std::string(handle));
  if (!page) return media::text_response(404, "no such webview");
  if (rest == kDocumentPath) return {200, "text/html; charset=utf-8", std::move(page->html)};

  // The rest names an absolute path: "/" and its names.
  if (rest.empty()) return bad_path();
  auto segments = webview_path_segments(rest);
  if (!segments) return bad_path();
  std::string joined;
  for (const auto& segment : *segments) {
    if (segment == ".." || segment.find('\\') != std::string::npos || segment.find('\0') != std::string::npos) {
      return bad_path();
    }
    joined += "/" + segment;
  }
  std::error_code error;
  // Links are resolved here, so the root test below judges where the file really is.
  auto resolved = std::filesystem::canonical(std::filesystem::path(joined), error);
  if (error) return not_found();
  auto root = std::ranges::find_if(page->roots, [&](const auto& r) { return workspace::path_is_inside(resolved, r); });
  if (root == page->roots.end()) return media::text_response(403, "outside the webview's folders");
  // Opened below its root without following links: a name swapped for a link since it was
  // resolved is not followed out.
  auto opened = filesystem::open_beneath(*root, resolved, filesystem::OpenFor::Reading);
  // The type and size come from the opened entry itself, not from a second look at the name;
  // folders and devices answer 404.
  if (!opened || !S_ISREG(opened->info.st_mode)) return not_found();
  auto size = static_cast<std::uint64_t>(opened->info.st_size);
  if (size > kMaxPageFile) return media::media_too_large();
  return {200, std::string(mime_for_path(resolved.native())), media::FileBody{std::move(opened->fd), size}};
}

Result<std::uint16_t> page_server_port(WebviewPages& pages) {
  std::lock_guard lock(pages.server_lock);
  if (pages.server) return pages.server->port();
  auto started = media::webview_http_start(
      [registry = pages.registry](std::string_view handle, std::string_view path) {
        return serve_webview_page(*registry, handle, path);
      },
      false);
  // A failed start leaves pages.server null, so the next call tries again.
  if (!started) return fail(CommandError::io(std::make_error_code(std::errc::io_error), started.error()));
  pages.server = std::move(*started);
  return pages.server->port();
}

}  // namespace zuvo::exthost
