// One engine pass over a running mission: pending tasks become ready or blocked, ready tasks start
// in the places maxParallel leaves, and once every task has ended the verified work is integrated.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// Whether the mission's folder is the open workspace's first root: bytes compared after dropping
// trailing "/", as the mission list compares them.
bool folder_is_open(MissionHost& host, std::string_view folder);

// The caller holds the engine's missions lock. Answers whether the mission changed, or the error of
// the step that failed (what was done before it stays done). A mission whose tasks all ended
// without one done ends failed with "no task finished".
Result<bool> running_mission_pass(const missions::Mission& mission, const MissionEnginePtr& engine,
                                  const MissionHostPtr& host);

}  // namespace zuvo::vantor
