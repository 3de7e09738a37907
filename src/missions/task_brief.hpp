// The first message a task's worker agent gets: the mission, its task, what is already in its
// worktree, what belongs to others, and how its work will be checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "missions/planned_task.hpp"

namespace zuvo::missions {

std::string task_brief(std::string_view objective, const PlannedTask& task, const std::vector<PlannedTask>& plan,
                       const std::optional<std::string>& verify_command,
                       const std::optional<std::string>& attempt_note);

// The first entry with exactly this key; Internal "the task is not in its plan" otherwise.
Result<PlannedTask> plan_entry_for(const std::vector<PlannedTask>& plan, std::string_view key);

}  // namespace zuvo::missions
