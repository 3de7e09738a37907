/*
 * Blocks the calling thread on a future that the main thread fulfils, so it must not be called on
 * the main thread, where the posted task could then never run.
 */
#include "window/save_dialog_wait.hpp"

#include <future>

#include "window/gtk_dialogs.hpp"
#include "window/main_window.hpp"

namespace zuvo::window {

std::optional<std::string> save_dialog_wait(App& app, const std::shared_ptr<WindowState>& state,
                                            const SaveDialogOptions& options) {
  if (app.options().headless || !state) return std::nullopt;
  // Shared, because the dialog's callback can outlive the posted task.
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = answer->get_future();
  app.post_main([state, options, answer] {
    if (!state->main_window) return answer->set_value(std::nullopt);
    show_save_dialog(state->main_window->gtk(), options,
                     [answer](std::optional<std::string> path) { answer->set_value(std::move(path)); });
  });
  return future.get();
}

}  // namespace zuvo::window
