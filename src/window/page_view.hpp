// The web view of the main window: the bridge's page, the theme colour behind it, and the two
// document-start scripts of the top frame (the theme attribute and the launch's invoke key).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "window/theme.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace zuvo::window {

struct PageOptions {
  std::string origin;  // "http://127.0.0.1:<port>"
  std::string invoke_key;
  Theme theme = Theme::Dark;
  // The web view's own data folder; none keeps WebKit's default place.
  std::optional<std::filesystem::path> data_dir;
  // Whether WebKit composites the page with GL; off where GL would only draw on the CPU.
  bool composite_with_gl = true;
};

// Whether `uri` lies under `origin` ("http://127.0.0.1:<port>"): the origin itself, or it followed
// by a path, query or fragment.
bool same_origin_uri(std::string_view uri, std::string_view origin);

// The script that hands the key to the page. It runs only in the top frame and only while that
// frame shows the bridge's origin, so a page the main frame might be led to never sees the key.
std::string invoke_key_script(const std::string& origin, const std::string& key);

// A new, floating web view that has started loading the page. Its top frame stays on the page's
// origin: a link, a script or a file dropped on the window cannot take the workbench away.
WebKitWebView* create_page_view(const PageOptions& options);

}  // namespace zuvo::window
