// The voice receiver's start (its failures go to standard error) and, at exit, its discovery file
// removed.
#pragma once

#include "runtime/app_handle.hpp"

namespace zuvo {

struct AppState;

void voice_start(const AppPtr& app, AppState& state);
void voice_stop(AppState& state);

}  // namespace zuvo
