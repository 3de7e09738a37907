/*
 * Gives a session's state its word and its record the JSON form, working only on the values passed
 * in and taking no lock.
 */
#include "agents/chat_session_info.hpp"

#include "common/json_optional.hpp"

namespace zuvo::agents {

std::string_view chat_state_name(ChatState state) {
  switch (state) {
    case ChatState::Starting: return "starting";
    case ChatState::Idle: return "idle";
    case ChatState::Working: return "working";
    case ChatState::NeedsAnswer: return "needsAnswer";
    case ChatState::Exited: return "exited";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers that check
  // enum switches can warn when a new state lacks its word.
  return "exited";
}

nlohmann::ordered_json to_json(const ChatSessionInfo& info) {
  // `ordered_json` keeps the order of insertion, so the order of these assignments is the order of
  // the keys in the output.
  nlohmann::ordered_json out;
  out["id"] = info.id;
  out["agentId"] = info.agent_id;
  out["title"] = info.title;
  out["cwd"] = info.cwd;
  out["program"] = info.program;
  out["args"] = info.args;
  out["pid"] = or_null(info.pid);
  out["startedMs"] = info.started_ms;
  out["running"] = info.running;
  out["exitCode"] = or_null(info.exit_code);
  out["state"] = chat_state_name(info.state);
  out["conversationId"] = or_null(info.conversation_id);
  out["launchOutcome"] =
      info.launch_outcome ? nlohmann::ordered_json(launch_outcome_name(*info.launch_outcome)) : nullptr;
  // The agent's own value keeps its keys in byte order.
  out["info"] = info.info ? nlohmann::ordered_json(*info.info) : nlohmann::ordered_json(nullptr);
  out["lastOutputMs"] = or_null(info.last_output_ms);
  out["lastInputMs"] = or_null(info.last_input_ms);
  out["profileId"] = or_null(info.profile_id);
  out["worktreeId"] = or_null(info.worktree_id);
  out["stoppedBy"] = or_null(info.stopped_by);
  return out;
}

}  // namespace zuvo::agents
