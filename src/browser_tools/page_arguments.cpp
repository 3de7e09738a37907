/*
 * Reads single values out of a tool's arguments: each function looks its key up with json_member,
 * checks the JSON type and copies the value out. Only required_text reports a problem as text; the
 * others turn a missing or mistyped key into none or false.
 */
#include "browser_tools/page_arguments.hpp"

#include <charconv>

#include "common/json_member.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {

std::expected<std::string, std::string> required_text(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = json_member(arguments, key);
  if (!value || !value->is_string()) return std::unexpected(std::string(key) + " is missing.");
  return value->get<std::string>();
}

std::optional<std::string> optional_text(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = json_member(arguments, key);
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return value->get<std::string>();
}

// Differs from optional_text for a text of blanks only: "  " is none here but a value there.
std::optional<std::string> optional_ref(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = json_member(arguments, key);
  if (!value || !value->is_string() || trimmed_text(value->get_ref<const std::string&>()).empty()) return std::nullopt;
  return value->get<std::string>();
}

bool flag(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = json_member(arguments, key);
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<double> number(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = json_member(arguments, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// Order and duplicates are kept and items of other types are passed over: ["a", 3, "b"] gives "a"
// and "b".
std::optional<std::vector<std::string>> select_values(const nlohmann::json& arguments) {
  const auto* value = json_member(arguments, "values");
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> wanted;
  for (const auto& item : *value) {
    if (item.is_string()) wanted.push_back(item.get<std::string>());
  }
  if (wanted.empty()) return std::nullopt;
  return wanted;
}

std::string seconds_text(double seconds) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  if (error != std::errc()) return std::to_string(seconds);
  // to_chars writes no closing zero byte, so the end pointer sets the length.
  return std::string(buffer, end);
}

}  // namespace zuvo::browser_tools
