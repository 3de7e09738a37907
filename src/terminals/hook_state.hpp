// What an agent's hook calls mean for its terminal session: the working / asking / ready / failed
// state with a short text of what it does or asks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminals/registry.hpp"

namespace zuvo {
class App;
}

namespace zuvo::terminals {

// One hook call of an agent program, as the hooks receiver parsed it.
struct HookEvent {
  std::string name;
  std::optional<std::string> session_id;
  std::optional<std::string> permission_mode;
  std::optional<std::string> prompt;
  std::optional<std::string> tool_name;
  std::optional<std::string> detail;
  std::optional<std::string> notification_type;
  std::optional<std::string> message;
  std::optional<std::string> last_assistant_message;
  std::optional<std::string> reason;
  std::optional<std::string> error;
  bool is_subagent = false;
};

// Applies one event to a hook state (none before the first event) at time `now`.
AgentHookState apply_hook_event(std::optional<AgentHookState> current, const HookEvent& event, std::uint64_t now);
std::string hook_tool_text(std::string_view tool_name, const std::optional<std::string>& detail);

// The running session that holds exactly `token` (compared over its whole length).
bool hook_token_valid(TerminalRegistry& registry, std::string_view token);
// Updates that session's hook state; answers its id, or none when no running session holds the
// token (nothing changes then).
std::optional<std::uint32_t> terminal_apply_hook(TerminalRegistry& registry, std::string_view token,
                                                 const HookEvent& event);

// How the hooks receiver reaches the terminals without seeing them.
class HookSink {
 public:
  virtual ~HookSink() = default;
  virtual bool hook_token_valid(std::string_view token) = 0;
  virtual void terminal_apply_hook(std::string_view token, HookEvent event) = 0;
};

// Applies hook calls to `registry`'s sessions; emits "agent-hook" with the session's id after a change.
std::shared_ptr<HookSink> make_hook_sink(std::weak_ptr<App> app, std::weak_ptr<TerminalRegistry> registry);

}  // namespace zuvo::terminals
