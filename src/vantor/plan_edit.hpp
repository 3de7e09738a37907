// Changing a mission's plan after creation: replacing a plan that waits for approval, or throwing
// it away so the planner plans again.
#pragma once

#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "missions/planned_task.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The plan is checked before anything is read, so a bad plan is refused whatever the id.
Status mission_set_plan(MissionEngine& engine, MissionHost& host, const std::string& id,
                        std::vector<missions::PlannedTask> plan);

// Only a plan waiting for approval, or a failed or cancelled mission none of whose tasks started.
Status mission_replan(MissionEngine& engine, MissionHost& host, const std::string& id);

}  // namespace zuvo::vantor
