// The window half of start-up: GTK is opened only in window mode, and the main window comes last,
// after every service and thread of setup has started.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "runtime/app_handle.hpp"
#include "runtime/framework_host.hpp"
#include "window/window_state.hpp"

namespace zuvo::window {

// Opens the display; false without one, and the program then runs headless.
bool open_display();
// GTK's message boxes become the application's (the database's fresh-start offer among them).
void use_gtk_dialogs(const AppPtr& app);

// Makes the main window on the bridge's page with the saved bounds, the theme and the saved zoom,
// and keeps it in `window`. `page_listens` tells whether a page listens for an event now; the web
// view keeps its own data in `webview_dir` when there is one. Returns the window operations for
// the bridge.
std::shared_ptr<FrameworkHost> open_main_window(const AppPtr& app, std::shared_ptr<WindowState> window,
                                                        const db::SharedDatabase& database, const std::string& origin,
                                                        std::optional<std::filesystem::path> webview_dir,
                                                        std::function<bool(std::string_view)> page_listens);

}  // namespace zuvo::window
