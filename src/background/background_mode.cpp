/*
 * Switches the program between its window and a tray icon. to_background does the window and icon
 * work on the window thread and, once that has succeeded, makes sure a refresh thread runs;
 * leave_background clears the active flag and posts the window's return. The refresh thread ends
 * by itself when it finds the flag cleared or the state gone. hold turns the weak context into
 * owning pointers for the length of one operation.
 */
#include "background/background_mode.hpp"

#include <pthread.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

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

// Only the exact value "1" returns false; an unset variable or another value such as "0" returns
// true.
bool focus_when_brought_back() {
  const char* value = std::getenv("ZUVO_BACKGROUND");
  return !(value && std::string_view(value) == "1");
}

// The slices of a context, each alive, or none once the program's state is gone.
struct Held {
  std::shared_ptr<App> app;
  std::shared_ptr<BackgroundState> background;
  std::shared_ptr<window::WindowState> window;
  std::shared_ptr<terminals::TerminalRegistry> terminals;
  db::SharedDatabase database;
  std::function<std::size_t()> running_chats;
};

// The database may come back null, since only the other four pointers are required.
std::optional<Held> hold(const BackgroundContext& context) {
  Held held{context.app.lock(),        context.background.lock(), context.window.lock(),
            context.terminals.lock(),  context.database.lock(),   context.running_chats};
  if (!held.app || !held.background || !held.window || !held.terminals) return std::nullopt;
  return held;
}

void restore_main_window(BackgroundState& background, window::WindowState& window) {
  background.icon.reset();
  background.icon_exists = false;
  if (window.main_window) window.main_window->bring_back(focus_when_brought_back());
}

TrayIcon::Actions tray_actions(const BackgroundContext& context) {
  return {
      .open = [context] { leave_background(context); },
      .quit =
          [context] {
            auto app = context.app.lock();
            if (!app) return;
            leave_background(context);
            app->emit(kQuitRequestedEvent, nullptr);
          },
  };
}

// A missing running_chats counts as 0, because calling an empty std::function throws.
std::string current_tooltip(const Held& held) {
  return tray_tooltip(running_counts(*held.terminals, held.running_chats ? held.running_chats() : 0));
}

// One pass of the refresh: false once the program has left the background.
bool refresh_tooltip(const Held& held) {
  auto& background = held.background;
  if (!background->active) return false;
  std::string text = current_tooltip(held);
  // The lock guards last_tooltip, which to_background also writes. The icon itself is touched only
  // in the posted call, which tests it again because it may be gone by then.
  std::lock_guard lock(background->tooltip_lock);
  if (text == background->last_tooltip || !background->icon_exists) return true;
  background->last_tooltip = text;
  held.app->post_main([background, text] {
    if (background->icon) background->icon->set_tooltip(text);
  });
  return true;
}

// Body of "zuvo-background": rewrites the tooltip every 2 s while the program is in the background.
void refresh_loop(BackgroundContext context) {
  pthread_setname_np(pthread_self(), "zuvo-background");
  for (;;) {
    std::this_thread::sleep_for(kRefreshInterval);
    // Taken anew on each pass and released before the next sleep, so the waiting thread keeps
    // nothing alive.
    auto held = hold(context);
    if (!held) return;
    if (refresh_tooltip(*held)) continue;
    auto& background = *held->background;
    // Cleared before active is read again; in the other order, a to_background in between could
    // count on this thread just as it leaves. If the exchange returns true, a newer thread has
    // taken over.
    background.refresh_running = false;
    // A return to the background between the check and the line above found the flag still set
    // and started no thread of its own: this one carries on for it.
    if (!background.active || background.refresh_running.exchange(true)) return;
  }
}

}  // namespace

// Chats are the starting value for agents: 1 chat, 1 running agent terminal and 2 running shells
// give 2 agents and 2 terminals.
RunningCounts running_counts(terminals::TerminalRegistry& registry, std::size_t running_chats) {
  RunningCounts counts{.agents = running_chats};
  for (const auto& info : terminals::terminal_list(registry)) {
    if (!info.running) continue;
    ++(info.agent ? counts.agents : counts.terminals);
  }
  return counts;
}

Status to_background(const BackgroundContext& context) {
  auto held = hold(context);
  if (!held) return std::unexpected(refused("the program is still starting"));
  auto done = window::on_window_thread<std::monostate>(*held->app, [context, held = *held]() -> Result<std::monostate> {
    auto& window = *held.window;
    auto& background = *held.background;
    if (!window.main_window || !window.main_window->alive()) return std::unexpected(refused("no main window"));
    window::save_window_bounds(window, held.database);
    // An icon that still exists is reused. Both refusals for a missing window or tray host come
    // before the window is hidden, so it cannot vanish without a way back.
    if (!background.icon) {
      if (!tray_host_available()) return std::unexpected(refused("no system tray is available to hold its icon"));
      std::string text = current_tooltip(held);
      background.icon = TrayIcon::create(text, tray_actions(context));
      background.icon_exists = true;
      std::lock_guard lock(background.tooltip_lock);
      background.last_tooltip = text;
    }
    background.active = true;
    window.main_window->hide();
    return std::monostate{};
  });
  if (!done) return std::unexpected(done.error());
  // exchange returns the old value, so of two simultaneous calls only the one that turned the flag
  // from false to true starts a thread.
  if (!held->background->refresh_running.exchange(true)) {
    try {
      std::thread(refresh_loop, context).detach();
    } catch (const std::system_error&) {
      held->background->refresh_running = false;  // the icon still works; its text just stays
    }
  }
  return {};
}

bool in_background(const BackgroundState& state) { return state.active && state.icon_exists; }

void leave_background(const BackgroundContext& context) {
  auto held = hold(context);
  if (!held) return;
  // in_background turns false at once, even while the icon still waits for the posted call; the
  // pointers captured there keep both states alive until it runs.
  held->background->active.exchange(false);
  held->app->post_main([background = held->background, window = held->window] {
    restore_main_window(*background, *window);
  });
}

}  // namespace zuvo::background
