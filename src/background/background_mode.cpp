#include "background/background_mode.hpp"

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <variant>

#include "app/app_state.hpp"
#include "background/tray_icon.hpp"
#include "terminals/terminal_ops.hpp"
#include "window/main_window.hpp"
#include "window/on_window_thread.hpp"
#include "window/window_settings.hpp"

namespace zuvo::background {

namespace {

constexpr auto kRefreshInterval = std::chrono::seconds(2);

CommandError refused(std::string_view reason) {
  return CommandError::conflict("ZUVOFORGE could not keep running in the background: " + std::string(reason));
}

bool focus_when_brought_back() {
  const char* value = std::getenv("ZUVO_BACKGROUND");
  return !(value && std::string_view(value) == "1");
}

void restore_main_window(AppState& state) {
  state.background.icon.reset();
  state.background.icon_exists = false;
  if (state.main_window) state.main_window->bring_back(focus_when_brought_back());
}

TrayIcon::Actions tray_actions(const AppPtr& app) {
  std::weak_ptr<App> weak = app;
  return {
      .open = [weak] { if (auto app = weak.lock()) leave_background(app); },
      .quit =
          [weak] {
            auto app = weak.lock();
            if (!app) return;
            leave_background(app);
            app->emit(kQuitRequestedEvent, nullptr);
          },
  };
}

// One pass of the refresh: false once the program has left the background.
bool refresh_tooltip(App& app, const std::shared_ptr<AppState>& state) {
  if (!state->background.active) return false;
  std::string text = tray_tooltip(running_counts(*state));
  std::lock_guard lock(state->background.tooltip_lock);
  if (text == state->background.last_tooltip || !state->background.icon_exists) return true;
  state->background.last_tooltip = text;
  app.post_main([state, text] {
    if (state->background.icon) state->background.icon->set_tooltip(text);
  });
  return true;
}

// Body of "zuvo-background": rewrites the tooltip every 2 s while the program is in the background.
void refresh_loop(std::weak_ptr<App> weak) {
  pthread_setname_np(pthread_self(), "zuvo-background");
  for (;;) {
    std::this_thread::sleep_for(kRefreshInterval);
    auto app = weak.lock();
    auto state = app ? app->state() : nullptr;
    if (!state) return;
    if (refresh_tooltip(*app, state)) continue;
    state->background.refresh_running = false;
    // A return to the background between the check and the line above found the flag still set
    // and started no thread of its own: this one carries on for it.
    if (!state->background.active || state->background.refresh_running.exchange(true)) return;
  }
}

}  // namespace

RunningCounts running_counts(terminals::TerminalRegistry& registry) {
  RunningCounts counts;
  for (const auto& info : terminals::terminal_list(registry)) {
    if (!info.running) continue;
    ++(info.agent ? counts.agents : counts.terminals);
  }
  return counts;
}

RunningCounts running_counts(AppState& state) { return running_counts(*state.terminals); }

Status to_background(const AppPtr& app) {
  auto state = app->state();
  if (!state) return std::unexpected(refused("the program is still starting"));
  auto done = window::on_window_thread<std::monostate>(*app, [app, state]() -> Result<std::monostate> {
    if (!state->main_window || !state->main_window->alive()) return std::unexpected(refused("no main window"));
    window::save_window_bounds(*state);
    if (!state->background.icon) {
      if (!tray_host_available()) return std::unexpected(refused("no system tray is available to hold its icon"));
      std::string text = tray_tooltip(running_counts(*state));
      state->background.icon = TrayIcon::create(text, tray_actions(app));
      state->background.icon_exists = true;
      std::lock_guard lock(state->background.tooltip_lock);
      state->background.last_tooltip = text;
    }
    state->background.active = true;
    state->main_window->hide();
    return std::monostate{};
  });
  if (!done) return std::unexpected(done.error());
  if (!state->background.refresh_running.exchange(true)) {
    try {
      std::thread(refresh_loop, std::weak_ptr<App>(app)).detach();
    } catch (const std::system_error&) {
      state->background.refresh_running = false;  // the icon still works; its text just stays
    }
  }
  return {};
}

bool in_background(AppState& state) { return state.background.active && state.background.icon_exists; }

void leave_background(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;
  state->background.active.exchange(false);
  app->post_main([state] { restore_main_window(*state); });
}

}  // namespace zuvo::background
