// The monitors of the display, in the windowing system's order and in physical pixels.
#pragma once

#include <vector>

#include "window/placement.hpp"

namespace zuvo::window {

// Empty when the display cannot be asked (no display open).
std::vector<Monitor> list_monitors();

}  // namespace zuvo::window
