// The window half of start-up: GTK is opened only in window mode, and the main window comes last,
// after every service and thread of setup has started.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "bridge/framework_host.hpp"

namespace zuvo::window {

// Opens the display; false without one, and the program then runs headless.
bool open_display();
// GTK's message boxes become the application's (the database's fresh-start offer among them).
void use_gtk_dialogs(const AppPtr& app);

// Makes the main window on the bridge's page with the saved bounds, the theme and the saved zoom,
// and keeps it in AppState. `page_listens` tells whether a page listens for an event now. Returns
// the window operations for the bridge.
std::shared_ptr<bridge::FrameworkHost> open_main_window(const AppPtr& app, const std::string& origin,
                                                        std::function<bool(std::string_view)> page_listens);

}  // namespace zuvo::window
