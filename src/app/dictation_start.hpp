// Dictation's steps of start-up and exit: its microphone worker, engine, log and host, and at exit
// the take cancelled and other programs' volume given back.
#pragma once

#include "runtime/app_handle.hpp"

namespace zuvo {

struct AppState;

void dictation_start(const AppPtr& app, AppState& state);
// The chord's hook, once the chord in force is known; last of start-up.
void dictation_hotkey_start(AppState& state);
void dictation_stop(AppState& state);

}  // namespace zuvo
