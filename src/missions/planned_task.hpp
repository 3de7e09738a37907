// One task of a plan, as a plan arrives (from the user, or read from the planner's reply) and as
// the plan checks hand it back cleaned.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"

namespace zuvo::missions {

struct PlannedTask {
  std::string key;
  std::string title;
  std::string detail;
  std::vector<std::string> scope;
  std::vector<std::string> depends_on;

  bool operator==(const PlannedTask&) const = default;
};

// A dependency edge: (the task depended on, the dependent task), both task ids.
using MissionEdge = std::pair<std::string, std::string>;

// A plan argument: an array whose elements are objects with the five keys (key, title, detail,
// scope, dependsOn; others skipped) or arrays of the five values in that order. InvalidInput naming
// what is wrong ("missing field `{}`", an element of the wrong type).
Result<std::vector<PlannedTask>> planned_tasks_from_json(const nlohmann::json& value);

// The stored plan again: tasks in plan order, each with the keys of the tasks it depends on, in the
// order the edges were stored.
std::vector<PlannedTask> plan_from_tasks(const std::vector<MissionTask>& tasks, const std::vector<MissionEdge>& edges);

}  // namespace zuvo::missions
