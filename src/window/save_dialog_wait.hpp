// The save dialog for a command that waits for the user's answer on its pool thread.
#pragma once

#include <optional>
#include <string>

#include "runtime/app_handle.hpp"
#include "runtime/framework_host.hpp"
#include "window/window_state.hpp"

namespace zuvo::window {

// Shows the dialog over the main window on the main thread and waits, however long the user takes.
// Without a window (headless) the answer is nullopt, as if cancelled.
std::optional<std::string> save_dialog_wait(App& app, const std::shared_ptr<WindowState>& state,
                                            const SaveDialogOptions& options);

}  // namespace zuvo::window
