// The listed record of a headless agent session and its state machine's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/launch_plan.hpp"

namespace zuvo::agents {

enum class ChatState { Starting, Idle, Working, NeedsAnswer, Exited };

// "starting", "idle", "working", "needsAnswer", "exited".
std::string_view chat_state_name(ChatState state);

struct ChatSessionInfo {
  std::uint32_t id = 0;
  std::string agent_id;
  std::string title;
  std::string cwd;
  std::string program;
  std::vector<std::string> args;
  std::optional<std::uint32_t> pid;
  std::uint64_t started_ms = 0;
  bool running = true;
  std::optional<std::int32_t> exit_code;
  // Set when the session was stopped on purpose: who stopped it and why, as a phrase after
  // "was stopped" ("by you", "by the mission when its task was done").
  std::optional<std::string> stopped_by;
  ChatState state = ChatState::Starting;
  std::optional<std::string> conversation_id;
  std::optional<LaunchOutcome> launch_outcome;
  std::optional<nlohmann::json> info;
  std::optional<std::uint64_t> last_output_ms;
  std::optional<std::uint64_t> last_input_ms;
  std::optional<std::int64_t> profile_id;
  std::optional<std::string> worktree_id;
};

// All 19 keys, always present (null for an absent value), in the record's fixed order.
nlohmann::ordered_json to_json(const ChatSessionInfo& info);

}  // namespace zuvo::agents
