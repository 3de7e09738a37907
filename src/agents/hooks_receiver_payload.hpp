// Turning the JSON body of one hook call into the event the terminals apply: the ids, a short text
// of what the agent is doing, and a few message texts, each trimmed and shortened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "terminals/hook_state.hpp"

namespace zuvo::agents {

constexpr std::size_t kHookEventNameMax = 40;

// 1 to 40 ASCII letters or digits.
bool hook_event_name_valid(std::string_view name);

// The event named `event` built from `body`; a missing body, one that is not JSON (or nests deeper
// than kJsonDepthMax) or whose top level is not an object gives an event with only its name.
terminals::HookEvent hook_payload_read(std::string event, const std::optional<std::string>& body);

// The value of `key` when it is a string that is not blank, without white space at its ends.
std::optional<std::string> hook_json_text(const nlohmann::json& object, std::string_view key);

// White-space runs made single spaces; longer than `max_chars` characters: the first max_chars - 1
// and "…".
std::string hook_abbreviate(std::string_view text, std::size_t max_chars);

// `path` shown relative to `cwd` when it lies beneath it (whole path components, byte for byte;
// paths on Linux are case-sensitive), otherwise unchanged.
std::string hook_relative_path(std::string_view path, const std::optional<std::string>& cwd);

}  // namespace zuvo::agents
