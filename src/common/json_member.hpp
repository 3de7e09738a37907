// Reading one member of a JSON object that may not be an object at all, as replies and tool
// arguments from outside are.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo {

// The member `key` of `value`, or null when `value` is not an object or has no such member.
inline const nlohmann::json* json_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// The member `key` of `value` when it is a string, else null.
inline const nlohmann::json* json_string_member(const nlohmann::json& value, std::string_view key) {
  const auto* member = json_member(value, key);
  return member && member->is_string() ? member : nullptr;
}

}  // namespace zuvo
