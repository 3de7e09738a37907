/*
 * Produces planned tasks from two sources: a JSON argument, read strictly, and the stored tasks
 * and edges. The JSON side checks only shape and types and stops at the first fault; limits, key
 * spelling and circles are left to the plan checks. The stored side turns edges between ids back
 * into lists of keys, so its result has the same form as a plan that arrives from outside.
 */
#include "missions/planned_task.hpp"

#include <array>
#include <string_view>
#include <unordered_map>

namespace zuvo::missions {

namespace {

using nlohmann::json;

// The order is part of the format: it fixes the places in the array form, and the code below takes
// indexes 0 to 2 as texts and 3 and 4 as lists.
constexpr std::array<std::string_view, 5> kFields = {"key", "title", "detail", "scope", "dependsOn"};

std::string kind_of(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "number " + value.dump();
  }
}

// For the number 5 where a text belongs this gives "invalid type: number 5, expected a string".
CommandError invalid(const json& value, std::string_view expected) {
  return CommandError::invalid_input("invalid type: " + kind_of(value) + ", expected " + std::string(expected));
}

Result<std::string> text_field(const json& value) {
  if (!value.is_string()) return fail(invalid(value, "a string"));
  return value.get<std::string>();
}

Result<std::vector<std::string>> list_field(const json& value) {
  if (!value.is_array()) return fail(invalid(value, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : value) {
    // One wrong item refuses the whole list, and the message describes that item, not the list.
    if (!item.is_string()) return fail(invalid(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<PlannedTask> planned_task_from_json(const json& element) {
  // Points into `element` for both forms, so the conversion below is written once. Past the
  // branches all five pointers are set.
  std::array<const json*, 5> values{};
  if (element.is_object()) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      auto found = element.find(std::string(kFields[i]));
      // Only an absent key counts as missing. A key holding null gets past here and is refused by
      // its type.
      if (found == element.end()) {
        return fail(CommandError::invalid_input("missing field `" + std::string(kFields[i]) + "`"));
      }
      values[i] = &*found;
    }
  } else if (element.is_array()) {
    if (element.size() != kFields.size()) {
      return fail(CommandError::invalid_input("invalid length " + std::to_string(element.size()) +
                                              ", expected struct PlannedTask with 5 elements"));
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) values[i] = &element[i];
  } else {
    return fail(invalid(element, "struct PlannedTask"));
  }
  PlannedTask task;
  // Must stay in the order of the first three names in kFields.
  std::string* texts[] = {&task.key, &task.title, &task.detail};
  for (std::size_t i = 0; i < 3; ++i) {
    auto text = text_field(*values[i]);
    if (!text) return fail(std::move(text.error()));
    *texts[i] = std::move(*text);
  }
  auto scope = list_field(*values[3]);
  if (!scope) return fail(std::move(scope.error()));
  task.scope = std::move(*scope);
  auto depends_on = list_field(*values[4]);
  if (!depends_on) return fail(std::move(depends_on.error()));
  task.depends_on = std::move(*depends_on);
  return task;
}

}  // namespace

Result<std::vector<PlannedTask>> planned_tasks_from_json(const json& value) {
  if (!value.is_array()) return fail(invalid(value, "a sequence"));
  std::vector<PlannedTask> out;
  for (const auto& element : value) {
    auto task = planned_task_from_json(element);
    if (!task) return fail(std::move(task.error()));
    out.push_back(std::move(*task));
  }
  return out;
}

std::vector<PlannedTask> plan_from_tasks(const std::vector<MissionTask>& tasks, const std::vector<MissionEdge>& edges) {
  std::unordered_map<std::string, std::string> key_of_id;
  for (const auto& task : tasks) key_of_id[task.id] = task.key;
  std::vector<PlannedTask> plan;
  for (const auto& task : tasks) {
    PlannedTask planned{task.key, task.title, task.detail, task.scope, {}};
    // Going through the edges in their given order for each task keeps the dependencies in that
    // order.
    for (const auto& [from, to] : edges) {
      if (to != task.id) continue;
      // A known id gives its task's key. Otherwise the mission's prefix is cut off, so in mission
      // "m1" the id "m1-api" gives "api"; an id without that prefix is kept whole.
      auto known = key_of_id.find(from);
      if (known != key_of_id.end()) {
        planned.depends_on.push_back(known->second);
      } else if (from.starts_with(task.mission_id + "-")) {
        // An edge to a task that is gone still names its key.
        planned.depends_on.push_back(from.substr(task.mission_id.size() + 1));
      } else {
        planned.depends_on.push_back(from);
      }
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

}  // namespace zuvo::missions
