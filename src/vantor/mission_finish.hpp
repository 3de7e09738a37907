// Ending a mission: every agent stopped, the report written from its tasks and the integration, and
// the end state with its reason.
#pragma once

#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The caller holds the missions lock. `reason` fails the mission whatever the tasks did.
Status mission_integrate_finish(EngineState& state, MissionHost& host, const missions::Mission& mission,
                                const Integration* integration,
                                const std::optional<missions::Verification>& verification,
                                const std::optional<std::string>& reason);

}  // namespace zuvo::vantor
