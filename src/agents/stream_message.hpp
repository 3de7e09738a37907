// What a session makes of each message an agent writes (stream-json shapes, Codex's translated
// into them), and the user message the program writes or echoes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/chat_event.hpp"
#include "agents/chat_registry.hpp"
#include "common/json_depth.hpp"

namespace zuvo::agents {

struct HandleOutcome {
  bool init_answer = false;   // the agent answered the initialize request
  bool info_emitted = false;  // ... with a payload, which became `info`
  std::optional<std::string> init_error;  // ... with an error: its text
};

// The standard-error line that stands for an output line the session could not read: the line
// itself, or the protocol error of a message nested too deep to be read safely (then left out).
std::string agent_line_refusal(JsonRefusal refusal, std::string_view line);

// Keeps the session's bookkeeping (conversation id, open permission requests, info, last output,
// state) for one message and emits it. `init_request_id` is empty for callers without one; `line`,
// when given, is the JSON text the message was parsed from, which the replay then keeps;
// `output_ms`, when the agent's output that held it was read (now when not given).
HandleOutcome stream_json_handle(SessionShared& shared, nlohmann::json message, std::string_view init_request_id,
                                 std::string_view line = {}, std::optional<std::uint64_t> output_ms = std::nullopt);

// The content blocks of a user message: documents (PDF), then images, then always the text.
nlohmann::json stream_user_content(std::string_view text, const std::vector<ChatAttachment>& attachments);
// {"message": {"content": ..., "role": "user"}, "parent_tool_use_id": null, "session_id": ..., "type": "user"};
// the session id is the empty text when none is known.
nlohmann::json stream_user_message(std::string_view text, const std::vector<ChatAttachment>& attachments,
                                   const std::optional<std::string>& session_id);
// The same message as one line of compact JSON ending in a line feed.
std::string stream_user_line(std::string_view text, const std::vector<ChatAttachment>& attachments,
                             const std::optional<std::string>& session_id);

}  // namespace zuvo::agents
