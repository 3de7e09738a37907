// How the mission engine reaches the application: the database, the data folder, the open folder,
// and the headless chat sessions its planner and workers run in. The application implements it;
// tests use a fake that records every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "agents/chat_event.hpp"
#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"

namespace zuvo::vantor {

// The settings of one agent start, for a planner or a task's worker.
struct ChatStart {
  std::string engine;  // "claude" or "codex"
  std::string first_message;
  std::string title;
  std::string mission_id;
  std::optional<std::string> worktree_id;
  std::optional<std::string> resume_conversation;
  std::optional<missions::AgentMode> mode;  // none: the agent's own default
};

struct ChatStarted {
  std::optional<std::string> conversation_id;
  std::uint32_t session_id = 0;
};

// Called by the session with each event, on the thread that produced it.
using LineHandler = std::function<void(const agents::ChatEvent& event)>;

class MissionHost {
 public:
  virtual ~MissionHost() = default;

  virtual db::SharedDatabase db() = 0;
  virtual std::filesystem::path data_dir() = 0;
  // The first root of the open workspace.
  virtual std::optional<std::filesystem::path> workspace_root() = 0;
  // Whether every root of the open workspace is trusted.
  virtual bool workspace_trusted() = 0;
  // Starts the agent as a headless chat session and announces it as "session-<id>".
  virtual Result<ChatStarted> start_chat(const ChatStart& start, LineHandler handler) = 0;
  virtual Status send_chat(std::uint32_t session_id, const std::string& text) = 0;
  // Stops the session and every process it started; errors are dropped. `stopped_by` says why,
  // as a phrase after "was stopped", so the exit is not read as a crash.
  virtual void stop_chat(std::uint32_t session_id, std::string_view stopped_by) = 0;
  // Whether the session exists and still runs.
  virtual bool chat_info(std::uint32_t session_id) = 0;
};

using MissionHostPtr = std::shared_ptr<MissionHost>;

// How the log names an agent program: "Codex" for codex, "Claude Code" for any other.
inline std::string engine_display_name(std::string_view engine) {
  return engine == "codex" ? "Codex" : "Claude Code";
}

}  // namespace zuvo::vantor
