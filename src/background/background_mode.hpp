// Going to the background and coming back. `to_background` runs on a command thread and carries
// the window and icon work to the main thread; `leave_background` returns at once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "background/background_state.hpp"
#include "background/tray_text.hpp"
#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "runtime/app_handle.hpp"
#include "terminals/registry.hpp"
#include "window/window_state.hpp"

namespace zuvo::background {

// What background mode works on: its own flags and icon, the window it hides and brings back, the
// database the bounds are saved to and the terminals and chat sessions its tooltip counts. Weak,
// because the tray icon's actions and the refresh thread hold it and must not keep the program's
// state alive.
struct BackgroundContext {
  std::weak_ptr<App> app;
  std::weak_ptr<BackgroundState> background;
  std::weak_ptr<window::WindowState> window;
  std::weak_ptr<terminals::TerminalRegistry> terminals;
  std::weak_ptr<db::Database> database;
  // The chat sessions that run now; the agents layer above owns them, so it hands in the count.
  std::function<std::size_t()> running_chats;
};

// Saves the bounds, shows the icon, hides the main window and starts the refresh thread. Refused
// (Conflict) without a main window, without a tray host, or when the window cannot be hidden.
Status to_background(const BackgroundContext& context);
// In the background and the icon exists.
bool in_background(const BackgroundState& state);
// Clears the flag now; on the main thread the icon goes and the window comes back.
void leave_background(const BackgroundContext& context);

// What runs now, for the tooltip: running agent terminals and chat sessions count as agents,
// running shells as terminals.
RunningCounts running_counts(terminals::TerminalRegistry& registry, std::size_t running_chats = 0);

}  // namespace zuvo::background
