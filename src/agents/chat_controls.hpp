// The chat view's controls of a running session: open questions, interrupt, clear, model, mode,
// effort, stop and remove, each for the stream-json and the Codex engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/agent_modes.hpp"
#include "agents/chat_registry.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

struct ChatSnapshot {
  ChatSessionInfo meta;
  std::vector<ChatEvent> replay;  // oldest first
};
// Installs `sink` as the session's one sink; the replay and the record are copied under the same
// hold of the events lock, so each kept event reaches the view once: in the replay or the sink.
// The sink it replaces is dropped (its forwarder delivers what it holds, then ends).
Result<ChatSnapshot> chat_attach(ChatRegistry& registry, std::uint32_t id, ChatSink sink);

Result<std::vector<nlohmann::json>> chat_pending(ChatRegistry& registry, std::uint32_t id);
Status chat_interrupt(ChatRegistry& registry, std::uint32_t id);
Status chat_clear(ChatRegistry& registry, std::uint32_t id);
// `model` is stripped of white space first; blank means the agent's default.
Status chat_set_model(ChatRegistry& registry, std::uint32_t id, std::optional<std::string> model);
Status chat_set_mode(ChatRegistry& registry, std::uint32_t id, std::optional<AgentMode> mode);
Status chat_set_effort(ChatRegistry& registry, std::uint32_t id, std::optional<ReasoningEffort> effort);
// Stops the session (errors dropped) and forgets its number.
void chat_remove(ChatRegistry& registry, std::uint32_t id);
// Codex refuses; otherwise the open question is answered through the session.
Status chat_answer(ChatRegistry& registry, std::uint32_t id, const std::string& request_id, bool allow, bool always,
                   const std::optional<std::string>& message);

}  // namespace zuvo::agents
