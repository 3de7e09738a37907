// What the engine makes of a mission's integration and of the check of its merged result.
#pragma once

#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "vantor/engine_messages.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The caller holds the missions lock. Answers the mission that changed, none for a result of an
// earlier run, or the error of the step that failed.
Result<std::optional<std::string>> mission_integrated(Integrated message, const MissionEnginePtr& engine,
                                                      const MissionHostPtr& host);
Result<std::optional<std::string>> mission_merged_checked(const MergedChecked& message, MissionEngine& engine,
                                                          MissionHost& host);

}  // namespace zuvo::vantor
