// A stream-json session: one resident agent process with piped standard streams, newline-delimited
// JSON both ways, an initialize handshake, a reader and an error-output thread, and every line the
// program writes to the agent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/agent_process.hpp"
#include "agents/chat_registry.hpp"
#include "agents/launch_plan.hpp"

namespace zuvo::agents {

struct StreamSpawnSpec {
  std::optional<std::int64_t> profile_id;
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path cwd;
  std::string title;
  std::string agent_id;
  EnvChanges env;
  std::optional<std::string> conversation_id;
  std::optional<std::string> worktree_id;
  std::optional<std::string> first_task;  // sent once the agent has answered the initialize request
  ChatExitCallback on_exit;               // called once when the session ends
  ChatObserver observer;
  std::optional<LaunchOutcome> launch_outcome;
};

// A new session's record as its launch describes it, started now in `state`.
ChatSessionInfo session_info_of(std::uint32_t id, const StreamSpawnSpec& launch, ChatState state);

// Starts the agent, registers the session under `id` ("starting") and sends the initialize
// request. A start that fails after the agent started leaves no session and no process behind.
Result<ChatSessionInfo> stream_session_spawn(ChatRegistry& registry, std::uint32_t id, StreamSpawnSpec launch,
                                             ChatSink sink);

// Writes one whole line (line feed included) to the agent's input; Terminal "the agent is not
// running" without a live agent, "could not write to the agent: ..." when the write fails.
Status stream_write_line(ChatSession& session, std::string_view line);
// Writes one user message; on success stamps lastInputMs and moves "idle" to "working".
Status stream_json_send_user(ChatSession& session, std::string_view text, const std::vector<ChatAttachment>& images);
// Writes {"request": <request>, "request_id": "zuvo-N", "type": "control_request"}.
Status stream_control_request(ChatRegistry& registry, std::uint32_t id, nlohmann::json request);

// The control response that answers permission request `request_id` (the agent's `request`):
// allow (with the suggested permissions when `always`) or deny with `message` ("The user declined
// this in ZUVOFORGE." when none is given).
std::string permission_response_line(std::string_view request_id, const nlohmann::json& request, bool allow,
                                     bool always, const std::optional<std::string>& message);
// Takes the open request out of `pending` (InvalidInput "that question is no longer open" when it
// is not there), writes its answer and, once none is open, moves a session that still waits for
// answers to "working".
Status stream_answer_permission(ChatSession& session, const std::string& request_id, bool allow, bool always,
                                const std::optional<std::string>& message);

// Reads an agent's error output to its end: each line counts towards `stderr_bytes` and becomes
// `last_stderr` when not blank; lines become kept stderr events until 65,536 bytes have been read.
void stream_stderr_loop(SessionShared& shared, int fd);

}  // namespace zuvo::agents
