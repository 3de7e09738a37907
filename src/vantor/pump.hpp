// One engine pass: the inbox's messages handed to the mission they concern, then every planning
// mission's planner started and every running mission moved on. Run on every composer tick.
#pragma once

#include <string>
#include <vector>

#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The ids of the missions that changed, each once, in byte order. Never fails: a mission's failure
// goes to its log, a message's to standard error.
std::vector<std::string> vantor_pump(const MissionEnginePtr& engine, const MissionHostPtr& host);

}  // namespace zuvo::vantor
