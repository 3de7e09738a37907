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

// The page asks when the element a native tooltip belongs to moved, went or was covered, as the
// web view only updates its tooltip when the pointer moves. Without a window there is none to hide.
Reply window_hide_tooltip(CommandContext& ctx) {
  auto& window = ctx.state().window.main_window;
  if (window && window->alive()) window->hide_tooltip();
  return Reply::success();
}

const Binding kWindowBindings[] = {
    {"window_hide_tooltip", window_hide_tooltip},
    {"window_set_zoom", window_set_zoom},
};

}  // namespace

std::span<const Binding> window_commands() { return kWindowBindings; }

}  // namespace zuvo::commands
