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

// The page's keyboard is in a field whose caret it does not show (held true), or it takes its hold
// back (false). The window ends a hold by itself at the user's next input. Without a window there is
// no caret of its own to hold.
Reply window_hold_caret(CommandContext& ctx) {
  bool held = ctx.arg<bool>("held");
  auto& window = ctx.state().window.main_window;
  if (!window || !window->alive()) return Reply::success();
  if (held) window->hold_caret();
  else window->release_caret();
  return Reply::success();
}

// How many keys the window handed its page, and how many of them went before the last pointer press
// it handed over: a page that takes a click waits until it has those. Null without a window (a page
// in another browser), whose page then keeps to its own estimate.
Reply window_keys_before_press(CommandContext& ctx) {
  auto& window = ctx.state().window.main_window;
  if (!window || !window->alive()) return Reply::success();
  const auto& keys = window->handed_keys();
  nlohmann::ordered_json before = nullptr;
  if (auto count = keys.before_press()) before = *count;
  return Reply::success({{"handed", keys.handed()}, {"beforePress", std::move(before)}});
}

const Binding kWindowBindings[] = {
    {"window_hide_tooltip", window_hide_tooltip},
    {"window_hold_caret", window_hold_caret},
    {"window_keys_before_press", window_keys_before_press},
    {"window_set_zoom", window_set_zoom},
};

}  // namespace

std::span<const Binding> window_commands() { return kWindowBindings; }

}  // namespace zuvo::commands
