// What the tray icon says: the running agents and terminals.
#pragma once

#include <cstddef>
#include <string>

namespace zuvo::background {

struct RunningCounts {
  std::size_t agents = 0;     // agent terminals and chat sessions that run
  std::size_t terminals = 0;  // shell terminals that run
};

// "ZUVOFORGE: 2 agents and 1 terminal running", "ZUVOFORGE: nothing running", ...
std::string tray_tooltip(const RunningCounts& counts);

inline constexpr const char* kTrayIconId = "zuvo-background";
inline constexpr const char* kOpenItem = "Open ZUVOFORGE";
inline constexpr const char* kQuitItem = "Quit ZUVOFORGE";
inline constexpr const char* kQuitRequestedEvent = "app-quit-requested";

}  // namespace zuvo::background
