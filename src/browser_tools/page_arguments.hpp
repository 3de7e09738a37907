// How the page driver reads a tool's arguments: a JSON object (anything else reads as an object
// without keys), each key by the rule of its kind, plus the answer caps the tools pass on.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::browser_tools {

struct AnswerCaps {
  std::size_t max_lines;
  std::size_t max_bytes;
};
inline constexpr AnswerCaps kSnapshotCaps{1500, 48000};
inline constexpr AnswerCaps kActionCaps{600, 16000};

// A JSON string, empty included; else "<key> is missing.".
std::expected<std::string, std::string> required_text(const nlohmann::json& arguments, std::string_view key);
// A non-empty JSON string.
std::optional<std::string> optional_text(const nlohmann::json& arguments, std::string_view key);
// A JSON string that is not blank; given back untrimmed.
std::optional<std::string> optional_ref(const nlohmann::json& arguments, std::string_view key);
// Only JSON true.
bool flag(const nlohmann::json& arguments, std::string_view key);
// Any JSON number as a float.
std::optional<double> number(const nlohmann::json& arguments, std::string_view key);
// The string items of "values"; none when it is not an array holding at least one string.
std::optional<std::vector<std::string>> select_values(const nlohmann::json& arguments);
// The shortest decimal that reads back as `seconds`, without a fraction when whole (30, 2.5).
std::string seconds_text(double seconds);

}  // namespace zuvo::browser_tools
