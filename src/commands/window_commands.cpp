#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "window/main_window.hpp"
#include "window/zoom.hpp"

namespace zuvo::commands {

namespace {

// Runs on the main thread, where the web view lives.
Reply window_set_zoom(CommandContext& ctx) {
  double level = ctx.arg<double>("level");
  auto& window = ctx.state().window.main_window;
  if (!window || !window->alive()) return Reply::error(CommandError::internal("no main window"));
  window->set_zoom(window::zoom_factor(level));
  return Reply::success();
}

const Binding kBindings[] = {
    {"window_set_zoom", window_set_zoom},
};

}  // namespace

std::span<const Binding> window_commands() { return kBindings; }

}  // namespace zuvo::commands
