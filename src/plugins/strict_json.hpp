// A strict JSON reader that keeps where each value ends, so a manifest's faults can name their
// line and column: no comments, no trailing commas, nothing after the value, at most 127 levels.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::plugins {

// Line and column (both from 1, columns in characters) of the last character a value took.
struct JsonPos {
  std::size_t line = 1;
  std::size_t column = 0;
};

std::string at_pos(JsonPos pos);

struct JsonMember;

struct JsonNode {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  // A string's value, or a number's text as written.
  std::string text;
  std::vector<JsonNode> items;
  std::vector<JsonMember> members;
  JsonPos end;
};

struct JsonMember {
  std::string key;
  JsonPos key_end;
  JsonNode value;
};

inline constexpr std::size_t kJsonMaxDepth = 127;

// The value, or the reader's message ending in " at line {} column {}".
std::expected<JsonNode, std::string> parse_strict_json(std::string_view text);

// How a type fault names the value it found: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const JsonNode& node);

// The same value as nlohmann JSON, keys in file order (a repeated key keeps its last value).
nlohmann::ordered_json to_ordered_json(const JsonNode& node);

}  // namespace zuvo::plugins
