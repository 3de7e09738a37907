// A mission's plan in the database: all tasks and edges replaced in one transaction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"
#include "missions/planned_task.hpp"

namespace zuvo::missions {

// Replaces the mission's tasks and edges with the (already checked) plan; every task starts fresh
// and `pending` with the given engine. Only before the mission runs: Conflict "the plan can only
// change before the mission runs". Any failure rolls back and leaves the previous plan.
Result<std::vector<MissionTask>> mission_plan_store(db::Connection& connection, std::string_view mission_id,
                                                    const std::vector<PlannedTask>& plan, std::string_view engine);

// Deletes the plan of a mission none of whose tasks has a worktree, in one transaction; otherwise
// Conflict "tasks of this mission have run; its plan stays".
Status mission_plan_clear(db::Connection& connection, std::string_view mission_id);

// In the order plan storage wrote them.
Result<std::vector<MissionEdge>> mission_edges(db::Connection& connection, std::string_view mission_id);

}  // namespace zuvo::missions
