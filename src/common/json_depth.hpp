// JSON from outside the process (request bodies, hook posts, stored documents) is checked for its
// nesting before it is parsed: nlohmann parses any depth, but copying, comparing and writing out a
// value recurse once per level, so a value thousands of levels deep overflows a thread's stack.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo {

inline constexpr std::size_t kJsonDepthMax = 512;

// True when no array or object in `text` opens more than `max_depth` levels deep. Brackets inside
// strings (escapes included) do not count; nothing else of the syntax is checked. One pass.
bool json_depth_within(std::string_view text, std::size_t max_depth = kJsonDepthMax);

struct JsonShape {
  bool within = true;       // as json_depth_within
  std::size_t members = 0;  // colons outside strings: in valid JSON, one per member of an object
};
// The same pass, counting members as well; it stops at the first level too deep.
JsonShape json_shape(std::string_view text, std::size_t max_depth = kJsonDepthMax);

enum class JsonRefusal { Syntax, TooDeep };

// Parses `text` once its depth is within the limit; `callback` as nlohmann::json::parse takes it.
std::expected<nlohmann::json, JsonRefusal> json_parse_bounded(
    std::string_view text, const nlohmann::json::parser_callback_t& callback = nullptr);

// InvalidInput "<what> is nested more than 512 levels deep".
CommandError json_too_deep(std::string_view what);

}  // namespace zuvo
