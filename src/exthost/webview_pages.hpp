// Extensions' web-view pages, each its own origin on the page server: the document at
// http://<handle>.localhost:<port>/__zuvo/index.html and, at "/" followed by a file's absolute
// path (each name percent-encoded), the files inside the folders the page was allowed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "media/webview_server.hpp"

namespace zuvo::exthost {

inline constexpr std::size_t kMaxPageHtml = 32u * 1024 * 1024;
inline constexpr std::uint64_t kMaxPageFile = 256ull * 1024 * 1024;

struct WebviewPage {
  std::string html;
  std::vector<std::filesystem::path> roots;  // real paths, in the order given
};

// Pages by handle; they outlive any host and leave only when removed.
class PageRegistry {
 public:
  void set(const std::string& handle, WebviewPage page);
  void remove(const std::string& handle);
  std::optional<WebviewPage> find(const std::string& handle) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, WebviewPage, std::less<>> pages_;
};

// The pages and, once started, the page server that serves them.
struct WebviewPages {
  std::shared_ptr<PageRegistry> registry = std::make_shared<PageRegistry>();
  std::mutex server_lock;  // held across the server's start, so two first calls start one server
  std::unique_ptr<loopback::LoopbackListener> server;
};

// One host-name label: 1 to 63 of a-z, 0-9 and "-", not starting or ending with "-".
bool is_webview_handle(std::string_view handle);

// InvalidInput "the webview page is too large" over 32 MiB, "not a webview handle: <handle>";
// roots that do not resolve are dropped.
Status exthost_page_set(PageRegistry& registry, std::string_view handle, std::string html,
                        const std::vector<std::string>& roots);

// The request path after its leading "/"s, split at "/" and percent-decoded; none for a broken
// escape or a name that is not UTF-8.
std::optional<std::vector<std::string>> webview_path_segments(std::string_view rest);

// The page server's handler: 404 "no such webview", the document, or a file inside the page's
// roots (400 "bad path", 404 "not found", 403 "outside the webview's folders", 413 "too large").
media::WebResponse serve_webview_page(const PageRegistry& registry, std::string_view handle, std::string_view path);

// The page server's port, starting it on the first call (Io when it cannot start).
Result<std::uint16_t> page_server_port(WebviewPages& pages);

}  // namespace zuvo::exthost
