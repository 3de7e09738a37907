/*
 * Folds hook events into one AgentHookState per session and finds that session by its token.
 * AppHookSink receives the calls, terminal_apply_hook looks through a snapshot of the sessions for
 * a running one with the token and replaces its state under info_lock, and apply_hook_event
 * computes the new state from the old one, the event and the time alone. Events act by name; an
 * unknown name still updates the count, name and time. The "agent-hook" signal goes out after the
 * lock is released.
 */
#include "terminals/hook_state.hpp"

#include <limits>

#include "runtime/app_handle.hpp"

namespace zuvo::terminals {

namespace {

// Accepts 8-4-4-4-12 hex digits in either case; the version digit is not checked.
bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    char c = text[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hyphen ? c != '-' : !hex) return false;
  }
  return true;
}

// Differences are gathered over all bytes, so the running time does not tell where the first
// mismatch lies; unequal lengths end at once.
bool same_token(std::string_view held, std::string_view presented) {
  if (held.size() != presented.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < held.size(); ++i) diff |= static_cast<unsigned char>(held[i] ^ presented[i]);
  return diff == 0;
}

std::string asks_text(const std::optional<std::string>& message, std::string_view otherwise) {
  return message ? "asks: " + *message : std::string(otherwise);
}

}  // namespace

std::string hook_tool_text(std::string_view tool_name, const std::optional<std::string>& detail) {
  std::string label(tool_name);
  // "mcp__files__read" with detail "a.txt" becomes "files: read: a.txt"; without a second "__" the
  // name stays whole.
  if (tool_name.starts_with("mcp__")) {
    auto rest = tool_name.substr(5);
    if (auto split = rest.find("__"); split != std::string_view::npos) {
      label = std::string(rest.substr(0, split)) + ": " + std::string(rest.substr(split + 2));
    }
  }
  return detail ? label + ": " + *detail : label;
}

AgentHookState apply_hook_event(std::optional<AgentHookState> current, const HookEvent& event, std::uint64_t now) {
  AgentHookState hook = current.value_or(AgentHookState{HookStateKind::Ready, now, {}, now});
  // Stops at the maximum instead of wrapping to 0.
  if (hook.events < std::numeric_limits<std::uint32_t>::max()) ++hook.events;
  hook.event = event.name;
  hook.at_ms = now;
  // An id of another form leaves the known conversation in place.
  if (event.session_id && is_hyphenated_uuid(*event.session_id)) hook.conversation_id = event.session_id;
  if (event.permission_mode) hook.permission_mode = event.permission_mode;

  // Read before any change: a prompt notification arriving while a question is open must not
  // replace its more exact text.
  bool asking = hook.state == HookStateKind::Asking;
  auto set = [&](HookStateKind state) {
    // since_ms marks when the state began, so repeated Working events keep the first one's time.
    if (hook.state != state) hook.since_ms = now;
    hook.state = state;
  };
  const auto& name = event.name;
  if (name == "UserPromptSubmit") {
    set(HookStateKind::Working);
    hook.doing.reset();
    if (event.prompt) hook.prompt = event.prompt;
    // Starts the count afresh, so a SubagentStop that never came does not carry over into the new
    // turn.
    hook.subagents = 0;
    hook.error.reset();
  } else if (name == "PreToolUse") {
    // A subagent's tool use shows as Working but leaves the text in `doing` as it was.
    if (event.is_subagent) {
      set(HookStateKind::Working);
    } else if (event.tool_name == "AskUserQuestion") {
      set(HookStateKind::Asking);
      hook.doing = asks_text(event.detail, "asks you a question");
    } else if (event.tool_name == "ExitPlanMode") {
      set(HookStateKind::Asking);
      hook.doing = "has a plan ready for your approval";
    } else {
      set(HookStateKind::Working);
      hook.doing = event.tool_name ? std::optional(hook_tool_text(*event.tool_name, event.detail)) : std::nullopt;
    }
  } else if (name == "PermissionRequest") {
    set(HookStateKind::Asking);
    hook.doing = "wants to use " + (event.tool_name ? hook_tool_text(*event.tool_name, event.detail) : "a tool");
  } else if (name == "PostToolUse" || name == "PostToolUseFailure" || name == "PermissionDenied") {
    set(HookStateKind::Working);
    if (!event.is_subagent) hook.doing.reset();
  } else if (name == "Elicitation") {
    set(HookStateKind::Asking);
    hook.doing = asks_text(event.message, "asks for input");
  } else if (name == "ElicitationResult") {
    set(HookStateKind::Working);
    hook.doing.reset();
  } else if (name == "Notification") {
    const auto& type = event.notification_type;
    if (type == "permission_prompt" && !asking) {
      set(HookStateKind::Asking);
      hook.doing = "is waiting for your permission";
    } else if (type == "idle_prompt" && !asking) {
      // Failed outlasts the idle notice, so going idle does not hide the error.
      if (hook.state != HookStateKind::Failed) set(HookStateKind::Ready);
    } else if ((type == "elicitation_dialog" || type == "elicitation_url_dialog") && !asking) {
      set(HookStateKind::Asking);
      hook.doing = asks_text(event.message, "asks for input");
    } else if (type == "elicitation_complete" || type == "elicitation_response") {
      set(HookStateKind::Working);
      hook.doing.reset();
    }
  } else if (name == "SubagentStart") {
    if (hook.subagents < std::numeric_limits<std::uint32_t>::max()) ++hook.subagents;
    // An open question outranks a starting subagent.
    if (!asking) set(HookStateKind::Working);
  } else if (name == "SubagentStop") {
    // A stop without a counted start must not take the count below 0.
    if (hook.subagents > 0) --hook.subagents;
  } else if (name == "PreCompact") {
    set(HookStateKind::Working);
    hook.doing = "compacting the conversation";
  } else if (name == "PostCompact") {
    hook.doing.reset();
    // With any other reason the state stays as it was, normally Working from PreCompact.
    if (event.reason == "manual") set(HookStateKind::Ready);
  } else if (name == "Stop") {
    set(HookStateKind::Ready);
    hook.doing.reset();
    hook.subagents = 0;
    hook.last_reply = event.last_assistant_message;
    hook.error.reset();
  } else if (name == "StopFailure") {
    set(HookStateKind::Failed);
    hook.doing.reset();
    hook.subagents = 0;
    hook.error = event.error.value_or("unknown");
    hook.last_reply = event.last_assistant_message;
  } else if (name == "SessionEnd") {
    set(HookStateKind::Ready);
    hook.doing.reset();
    hook.subagents = 0;
    // The old id does not name the conversation to come; the next event with a valid one fills it
    // in.
    if (event.reason == "resume" || event.reason == "clear") hook.conversation_id.reset();
  }
  return hook;
}

bool hook_token_valid(TerminalRegistry& registry, std::string_view token) {
  for (const auto& session : terminal_sessions_snapshot(registry)) {
    std::lock_guard lock(session->info_lock);
    if (session->info.running && session->info.hook_token && same_token(*session->info.hook_token, token)) return true;
  }
  return false;
}

std::optional<std::uint32_t> terminal_apply_hook(TerminalRegistry& registry, std::string_view token,
                                                 const HookEvent& event) {
  for (const auto& session : terminal_sessions_snapshot(registry)) {
    std::lock_guard lock(session->info_lock);
    auto& info = session->info;
    if (!info.running || !info.hook_token || !same_token(*info.hook_token, token)) continue;
    // The old state is read and the new one stored under one lock, so two events at once cannot
    // lose an update.
    info.hook = apply_hook_event(info.hook, event, static_cast<std::uint64_t>(now_ms()));
    return info.id;
  }
  return std::nullopt;
}

namespace {

class AppHookSink final : public HookSink {
 public:
  // Weak pointers keep neither object alive; once either is gone, events are dropped.
  AppHookSink(std::weak_ptr<App> app, std::weak_ptr<TerminalRegistry> registry)
      : app_(std::move(app)), registry_(std::move(registry)) {}

  bool hook_token_valid(std::string_view token) override {
    auto registry = registry_.lock();
    // Qualified, because the bare name would find this member function and not the free one.
    return registry && terminals::hook_token_valid(*registry, token);
  }

  void terminal_apply_hook(std::string_view token, HookEvent event) override {
    auto app = app_.lock();
    auto registry = registry_.lock();
    if (!app || !registry) return;
    if (auto id = terminals::terminal_apply_hook(*registry, token, event)) app->emit("agent-hook", *id);
  }

 private:
  std::weak_ptr<App> app_;
  std::weak_ptr<TerminalRegistry> registry_;
};

}  // namespace

std::shared_ptr<HookSink> make_hook_sink(std::weak_ptr<App> app, std::weak_ptr<TerminalRegistry> registry) {
  return std::make_shared<AppHookSink>(std::move(app), std::move(registry));
}

}  // namespace zuvo::terminals
