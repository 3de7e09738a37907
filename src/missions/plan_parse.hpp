// Reading a plan out of the planner's free-text reply: the last fenced block holding JSON, else the
// widest bracketed JSON; each task read leniently, then the plan checks.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "missions/planned_task.hpp"

namespace zuvo::missions {

// The checked plan, or InvalidInput: "the planner's reply holds no JSON plan", `the plan has no
// "tasks" list`, "task {} of the plan is not an object", or the plan checks' text.
Result<std::vector<PlannedTask>> plan_parse(std::string_view reply);

// The first present name decides: a string gives its text, anything else the empty text.
std::string plan_text_field(const nlohmann::json& task, std::initializer_list<std::string_view> names);
// A string split at every comma; an array's strings and numbers; anything else (or none) empty.
std::vector<std::string> plan_text_list(const nlohmann::json* value);

}  // namespace zuvo::missions
