// Where the main window opens: on the monitor ZUVO_MONITOR names, else where it was saved when
// that place is still mostly on a monitor, else centred on the primary monitor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "window/window_bounds.hpp"

namespace zuvo::window {

// A monitor in physical pixels, as the windowing system lists it.
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;
  bool primary = false;
};

// The window's inner size and outer position in logical pixels; no position means centred on the
// screen.
struct Placement {
  std::optional<double> x;
  std::optional<double> y;
  double width = 0;
  double height = 0;
  bool maximized = false;

  bool operator==(const Placement&) const = default;
};

inline constexpr double kDefaultWidth = 1440;
inline constexpr double kDefaultHeight = 900;
// A saved place must overlap a monitor by at least this many square pixels to be restored.
inline constexpr std::int64_t kMinRestoreOverlap = 20000;

// The monitor that ZUVO_MONITOR's value selects: "primary", "secondary" or a number from 1 (a
// leading "+" allowed), after trimming and lower-casing; none when it selects nothing.
std::optional<std::size_t> select_monitor(std::span<const Monitor> monitors, std::string_view request);

Placement choose_placement(std::span<const Monitor> monitors, std::optional<std::string_view> monitor_request,
                           const std::optional<WindowBounds>& saved);

}  // namespace zuvo::window
