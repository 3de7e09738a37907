// The listed record of a terminal session and the agent state its hooks last reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::terminals {

// A new state also needs a case in hook_state_name(); without one it would be reported as "ready".
enum class HookStateKind { Working, Asking, Ready, Failed };

struct AgentHookState {
  HookStateKind state = HookStateKind::Ready;
  std::uint64_t since_ms = 0;
  std::string event;
  std::uint64_t at_ms = 0;
  std::optional<std::string> doing;
  std::optional<std::string> prompt;
  std::uint32_t subagents = 0;
  std::optional<std::string> conversation_id;
  std::optional<std::string> permission_mode;
  std::optional<std::string> last_reply;
  std::optional<std::string> error;
  std::uint32_t events = 0;
};

// The session's own record is guarded by its info_lock. Callers are handed copies, which do not
// follow later changes.
struct TerminalInfo {
  std::uint32_t id = 0;
  std::string title;
  std::string program;
  std::vector<std::string> args;
  // Repaired to valid UTF-8 at creation, so it can differ from the folder the program really runs
  // in.
  std::string cwd;
  bool agent = false;  // serialised as kind "agent" or "shell"
  std::optional<std::string> agent_id;
  // Kill code checks both this and `running` before it records the program's descendants.
  std::optional<std::uint32_t> pid;
  std::uint64_t started_ms = 0;
  bool running = true;
  std::optional<std::uint32_t> exit_code;
  std::optional<std::uint64_t> ended_ms;
  // Creation and resizing both keep `cols` and `rows` at 2 or more; zero is just the value before
  // they are filled in.
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::optional<std::int64_t> profile_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> worktree_id;
  std::optional<std::string> launch_outcome;  // omitted from JSON when unset
  // Also the reference point for deciding whether new input starts a fresh spell of activity.
  std::optional<std::uint64_t> last_input_ms;
  std::optional<std::uint64_t> last_output_ms;
  std::optional<std::uint64_t> last_own_output_ms;
  std::optional<AgentHookState> hook;
  // Never serialised.
  std::optional<std::uint64_t> last_resize_ms;
  std::optional<std::string> hook_token;
};

std::string_view hook_state_name(HookStateKind kind);
nlohmann::ordered_json to_json(const AgentHookState& hook);
nlohmann::ordered_json write_terminal_info(const TerminalInfo& info);

}  // namespace zuvo::terminals
