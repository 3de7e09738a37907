// Cleaning and checking a plan before anything stores it, whichever way it came: the user's form,
// an edit, or the planner's reply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/command_error.hpp"
#include "missions/planned_task.hpp"

namespace zuvo::missions {

inline constexpr std::size_t kPlanTasksMax = 12;
inline constexpr std::size_t kPlanChainMax = 6;
inline constexpr std::size_t kPlanKeyMax = 24;
inline constexpr std::size_t kPlanTitleMax = 100;
inline constexpr std::size_t kPlanDetailMax = 4000;
inline constexpr std::size_t kScopeEntryMax = 200;
inline constexpr std::size_t kScopeEntriesMax = 24;

// At most n characters (code points): a longer text becomes its first n - 1 and "…". n >= 1.
std::string truncate_chars(std::string_view text, std::size_t n);

// Trimmed, lower-cased, only a-z 0-9 - _ kept, at most 24 of them; may be empty.
std::string plan_key_clean(std::string_view text);

// A repository-relative path with "\" as "/", without leading "./" and trailing "/"; none for an
// empty, absolute, drive-like, ".."-climbing, control-holding or over-long entry.
std::optional<std::string> scope_path_clean(std::string_view entry);

// The depth of every key (the longest chain ending at it, itself included), or InvalidInput
// "the plan's dependencies go round in a circle through {}".
Result<std::unordered_map<std::string, std::size_t>> plan_cycle_check(const std::vector<PlannedTask>& tasks);

// The cleaned plan, or the first fault as InvalidInput.
Result<std::vector<PlannedTask>> plan_validate(std::vector<PlannedTask> plan);

}  // namespace zuvo::missions
