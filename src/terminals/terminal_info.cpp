/*
 * Serialises a terminal's record and its hook state to JSON, keeping the keys in the order they
 * are written here. Optional fields that are unset appear as null, except the launch outcome,
 * whose key is left out.
 */
#include "terminals/terminal_info.hpp"

#include "common/json_optional.hpp"

namespace zuvo::terminals {

std::string_view hook_state_name(HookStateKind kind) {
  switch (kind) {
    case HookStateKind::Working: return "working";
    case HookStateKind::Asking: return "asking";
    case HookStateKind::Ready: return "ready";
    case HookStateKind::Failed: return "failed";
  }
  // Reached only by a value outside the enum; inside the switch each named state has its own case.
  return "ready";
}

nlohmann::ordered_json to_json(const AgentHookState& hook) {
  nlohmann::ordered_json out;
  out["state"] = hook_state_name(hook.state);
  out["sinceMs"] = hook.since_ms;
  out["event"] = hook.event;
  out["atMs"] = hook.at_ms;
  out["doing"] = or_null(hook.doing);
  out["prompt"] = or_null(hook.prompt);
  out["subagents"] = hook.subagents;
  out["conversationId"] = or_null(hook.conversation_id);
  out["permissionMode"] = or_null(hook.permission_mode);
  out["lastReply"] = or_null(hook.last_reply);
  out["error"] = or_null(hook.error);
  out["events"] = hook.events;
  return out;
}

// Fields are copied one by one, so a new member of TerminalInfo stays out of the JSON until it
// gets a line here.
nlohmann::ordered_json write_terminal_info(const TerminalInfo& info) {
  nlohmann::ordered_json out;
  out["id"] = info.id;
  out["title"] = info.title;
  out["program"] = info.program;
  out["args"] = info.args;
  out["cwd"] = info.cwd;
  out["kind"] = info.agent ? "agent" : "shell";
  out["agentId"] = or_null(info.agent_id);
  out["pid"] = or_null(info.pid);
  out["startedMs"] = info.started_ms;
  out["running"] = info.running;
  out["exitCode"] = or_null(info.exit_code);
  out["endedMs"] = or_null(info.ended_ms);
  out["cols"] = info.cols;
  out["rows"] = info.rows;
  out["profileId"] = or_null(info.profile_id);
  out["conversationId"] = or_null(info.conversation_id);
  out["worktreeId"] = or_null(info.worktree_id);
  if (info.launch_outcome) out["launchOutcome"] = *info.launch_outcome;
  out["lastInputMs"] = or_null(info.last_input_ms);
  out["lastOutputMs"] = or_null(info.last_output_ms);
  out["lastOwnOutputMs"] = or_null(info.last_own_output_ms);
  // Both branches need the same type, hence the explicit ordered_json around the null.
  out["hook"] = info.hook ? to_json(*info.hook) : nlohmann::ordered_json(nullptr);
  return out;
}

}  // namespace zuvo::terminals
