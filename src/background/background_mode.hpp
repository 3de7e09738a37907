// Going to the background and coming back. `to_background` runs on a command thread and carries
// the window and icon work to the main thread; `leave_background` returns at once.
#pragma once

#include "app/app_handle.hpp"
#include "background/tray_text.hpp"
#include "commands/command_error.hpp"

namespace zuvo {
struct AppState;
}
namespace zuvo::terminals {
struct TerminalRegistry;
}

namespace zuvo::background {

// Saves the bounds, shows the icon, hides the main window and starts the refresh thread. Refused
// (Conflict) without a main window, without a tray host, or when the window cannot be hidden.
Status to_background(const AppPtr& app);
// In the background and the icon exists.
bool in_background(AppState& state);
// Clears the flag now; on the main thread the icon goes and the window comes back.
void leave_background(const AppPtr& app);

// What runs now, for the tooltip: running agent terminals count as agents, running shells as
// terminals. (Chat sessions join the agents once they exist.)
RunningCounts running_counts(terminals::TerminalRegistry& registry);
RunningCounts running_counts(AppState& state);

}  // namespace zuvo::background
