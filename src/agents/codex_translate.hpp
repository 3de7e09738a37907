// Codex's JSON events (`codex exec --json`) turned into the stream-json message shapes, so that the
// rest of a session never sees Codex's own. Pure: no files, no locks, nothing emitted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::agents {

struct CodexTranslateState {
  std::string id_prefix;  // 8 hexadecimal digits, new in every turn
  std::vector<std::string> announced_ids;
  std::uint64_t turn_start_ms = 0;
  bool turn_finished = false;
};

// Zero to two messages for one event, in order.
std::vector<nlohmann::json> codex_event_translate(const nlohmann::json& event, CodexTranslateState& state,
                                                  std::uint64_t now_ms);

struct CodexItemResult {
  std::string content;
  bool is_error = false;
  nlohmann::json details;
};

// The result of a finished "command_execution", "file_change" or "mcp_tool_call" item.
CodexItemResult codex_item_result(const nlohmann::json& item);

// The field as text when `value` is an object and the field a string, else "".
std::string json_text_field(const nlohmann::json& value, std::string_view key);

}  // namespace zuvo::agents
