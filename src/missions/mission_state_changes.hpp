// The only way a stored mission or task changes state: a fixed table of allowed changes, the reason
// written with the state, and a task's times and rounds kept in step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"

namespace zuvo::missions {

bool mission_change_allowed(MissionState from, MissionState to);
bool task_change_allowed(TaskState from, TaskState to);

// Answer the state before the change. A refused change is Conflict ("a mission that is {} cannot
// become {}", "a task that is {} cannot become {}") and writes nothing; an unknown id is NotFound.
// A change without a reason clears the previous one.
Result<MissionState> mission_set_state(db::Connection& connection, std::string_view id, MissionState target,
                                       const std::optional<std::string>& reason = std::nullopt);
Result<TaskState> task_set_state(db::Connection& connection, std::string_view id, TaskState target,
                                 const std::optional<std::string>& reason = std::nullopt);

}  // namespace zuvo::missions
