// The browser tools' control state: the agent launches registered for browser tools (by bearer
// token), the pane requests waiting for the front end's answer, the per-agent call locks and the
// endpoint's port. Each map has its own lock, held only for its lookup or change; no operation holds
// two of them, and none holds one while it emits, writes the audit log or waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser_tools/agent_call.hpp"
#include "common/command_error.hpp"
#include "common/set_once.hpp"

namespace zuvo::browser_tools {

struct AgentBrowserRegistration {
  std::string token;
  std::string name;
  std::string engine;
  std::optional<std::string> pane;
  std::optional<std::uint32_t> session;
  bool stopped = false;
};

// The front end's answer to a pane request: a pane the agent may use, or why it gets none.
struct AgentBrowserPaneGrant {
  std::string pane;
  bool created = false;  // a new pane, which loads the requested address itself
};
struct AgentBrowserRefusal {
  std::string message;
};
using AgentBrowserAnswer = std::variant<AgentBrowserPaneGrant, AgentBrowserRefusal>;

// One row of agent_browser_panes: {"pane", "session", "name", "stopped"} in that order.
struct AgentBrowserPane {
  std::string pane;
  std::optional<std::uint32_t> session;
  std::string name;
  bool stopped = false;
};
void to_json(nlohmann::ordered_json& out, const AgentBrowserPane& row);

inline constexpr auto kPageLoadLimit = std::chrono::seconds(30);
inline constexpr auto kPaneAnswerLimit = std::chrono::seconds(20);

namespace detail {
// A pending request's one-shot slot: the answer side fills it once, the waiting side takes it.
struct AnswerSlot {
  std::mutex mutex;
  std::condition_variable filled;
  std::optional<AgentBrowserAnswer> answer;
  bool abandoned = false;  // the waiter let go of its receiver
};
}  // namespace detail

// The waiting side of one pending pane request; letting it go makes a later answer report false.
class AgentBrowserReceiver {
 public:
  explicit AgentBrowserReceiver(std::shared_ptr<detail::AnswerSlot> slot) : slot_(std::move(slot)) {}
  AgentBrowserReceiver(AgentBrowserReceiver&&) noexcept = default;
  AgentBrowserReceiver& operator=(AgentBrowserReceiver&&) noexcept = default;
  ~AgentBrowserReceiver();
  // The answer, or none when `limit` passes first.
  std::optional<AgentBrowserAnswer> wait_for(std::chrono::milliseconds limit);

 private:
  std::shared_ptr<detail::AnswerSlot> slot_;
};

struct AgentBrowserAsk {
  std::uint64_t id = 0;
  AgentBrowserReceiver receiver;
};

class AgentBrowserControl {
 public:
  // Registrations: added by the launch, bound to their session after the start, forgotten when the
  // session ends (with the agent's call lock).
  void add_registration(AgentBrowserRegistration registration);
  void forget(std::string_view token);
  // Forgets every registration bound to `session`, when its session ends.
  void forget_session(std::uint32_t session);
  void set_session(std::string_view token, std::uint32_t session);
  std::optional<AgentBrowserRegistration> registration(std::string_view token) const;
  // Whether some registration has this token, compared in constant time against each.
  bool token_known(std::string_view token) const;
  // The tokens of the registrations bound to `session`.
  std::vector<std::string> tokens_of_session(std::uint32_t session) const;

  // Pane requests.
  AgentBrowserAsk ask();
  void ask_drop(std::uint64_t id);
  // Hands the answer to the waiting request: false when none waits (answered already, dropped, or
  // its waiter gone).
  bool deliver(std::uint64_t id, AgentBrowserAnswer answer);

  void set_pane(std::string_view token, std::string_view pane);
  // Sets `stopped` on every registration that uses `pane`; whether any does.
  bool set_stopped(std::string_view pane, bool stopped);
  // The registrations that have a pane, sorted by the pane id's bytes.
  std::vector<AgentBrowserPane> panes() const;

  // The lock that lets one tool call of the agent run at a time; made on first use.
  std::shared_ptr<std::mutex> call_lock(std::string_view token);

  SetOnce<std::uint16_t> port;

  // How long a tool waits for a navigation it started to finish loading, and how long a navigate
  // without a pane waits for the window's answer; set before the first call, tests shorten them.
  std::chrono::milliseconds load_limit = kPageLoadLimit;
  std::chrono::milliseconds pane_answer_limit = kPaneAnswerLimit;

 private:
  mutable std::mutex registrations_mutex_;
  std::map<std::string, AgentBrowserRegistration, std::less<>> registrations_;
  std::mutex asks_mutex_;
  std::map<std::uint64_t, std::shared_ptr<detail::AnswerSlot>> pending_asks_;
  std::atomic<std::uint64_t> next_ask_{0};
  std::mutex call_locks_mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> call_locks_;
};

inline constexpr std::string_view kAgentBrowserEvent = "agent-browser";
inline constexpr std::string_view kAgentBrowserAuditAction = "browser.agent";

// The front end's answer to request `ask`: an error wins over a pane (cut to 300 characters); a pane
// must not be blank nor over 200 bytes. InvalidInput "an answer names a pane or an error" otherwise,
// and the request stays pending.
Result<bool> agent_browser_answer(AgentBrowserControl& control, std::uint64_t ask, std::optional<std::string> pane,
                                  std::optional<bool> created, std::optional<std::string> error);

// The user takes the pane back (or gives it back): one audit row and one "stopped" event when some
// agent uses the pane; nothing when none does.
bool agent_browser_stop(const BrowserToolsContext& context, std::string_view pane, bool stopped);

// Emits kind "action" with the call's name and session; a failed emission is ignored.
void agent_browser_action_event(const AgentBrowserCall& call, std::string_view pane, std::string_view text);

// The short form of an action or result text shown to the user: its first sentence's first line,
// without full stops at the end, at most 160 characters.
std::string agent_browser_summary(std::string_view text);

}  // namespace zuvo::browser_tools
