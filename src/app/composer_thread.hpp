// The "zuvo-composer" thread: every tick the composer's delivery pass, the KESTRIX turn watch and
// the mission engine's pass, each followed by its events; between ticks the mission engine's pass
// alone, whenever the engine raises its wake.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.hpp"

namespace zuvo {

// One pass of the mission engine: the ids of the missions it changed.
using MissionPass = std::function<std::vector<std::string>()>;

// One tick's work on the state, with the events it sends.
void composer_tick(App& app, AppState& state, const MissionPass& mission_pass);

// Starts the thread; it runs while the application handle lives and is not exiting.
Status start_composer_thread(const std::shared_ptr<App>& app, MissionPass mission_pass);

}  // namespace zuvo
