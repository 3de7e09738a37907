// Codex sessions: no resident process; every user message is one `codex exec --json` run (a turn)
// with the message on its standard input, resuming the conversation Codex reported. Messages sent
// while a turn runs wait in a queue and run one after the other.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/chat_registry.hpp"
#include "agents/stream_session.hpp"

namespace zuvo::agents {

// Registers a Codex session under `id` ("idle", no process) with `info` as its description and
// starts the first task's turn when there is one; a first turn that cannot start leaves nothing
// registered. The launch's own arguments and environment are not used: each turn builds its own.
Result<ChatSessionInfo> codex_session_start(ChatRegistry& registry, std::uint32_t id, StreamSpawnSpec launch,
                                            CodexExecOptions options, nlohmann::json info, ChatSink sink);

// One user message to session `id`, whichever its kind.
Status stream_session_send(ChatRegistry& registry, std::uint32_t id, std::string_view text,
                           std::vector<ChatAttachment> images);
// Starts a turn at once, or queues the message behind the running one.
Status codex_send_turn(const std::shared_ptr<ChatSession>& session, std::string_view text,
                       std::vector<ChatAttachment> images);
// Kills the running turn and marks it interrupted; nothing without a turn.
void codex_interrupt(ChatSession& session);
// A conversation reset: at once without a turn, else queued behind it. Terminal "the agent is not
// running" once stopped.
Status codex_clear(ChatSession& session);

// The arguments of one turn after the program: "exec", ["resume", id], ["--image=a,b"], "--json",
// "--skip-git-repo-check", the model, effort, sandbox and approval settings, the extra arguments, "-".
std::vector<std::string> codex_turn_args(const std::optional<std::string>& conversation_id,
                                         const std::vector<std::filesystem::path>& images,
                                         const CodexExecOptions& options);

}  // namespace zuvo::agents
