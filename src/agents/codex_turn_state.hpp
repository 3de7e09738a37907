// The Codex part of a headless session: one `codex exec --json` process per turn, the messages that
// wait for the running turn, and the settings every turn reads at its start.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/agent_process.hpp"
#include "agents/chat_event.hpp"

namespace zuvo::agents {

using ChatExitCallback = std::function<void(std::optional<std::int32_t>)>;

struct CodexExecOptions {
  std::vector<std::string> extra_args;  // before the final "-"
  EnvChanges env;
  std::optional<std::string> model;
  std::optional<std::string> effort;   // the bare value
  std::optional<std::string> sandbox;  // the value after "--sandbox="
  std::optional<std::string> plan_note;
  std::filesystem::path transcripts;  // the data folder's chats/codex
};

struct CodexTurn {
  std::vector<std::filesystem::path> images;  // deleted when the turn ends
  std::shared_ptr<platform::OwnedChild> process;
};

struct QueuedCodexMessage {
  std::string text;
  std::vector<ChatAttachment> images;
  bool reset = false;
};

struct CodexTurnState {
  std::optional<CodexTurn> turn;
  std::filesystem::path program;
  std::filesystem::path cwd;
  CodexExecOptions options;
  std::deque<QueuedCodexMessage> queue;
  std::vector<nlohmann::json> unwritten_messages;
  ChatExitCallback on_exit;  // taken once
  bool interrupted = false;
  bool stopped = false;
};

// The Codex state behind its lock; taken before a session's info or events lock, never after.
struct CodexSessionState {
  std::mutex mutex;
  CodexTurnState state;
};

}  // namespace zuvo::agents
