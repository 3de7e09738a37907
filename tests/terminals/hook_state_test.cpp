/*
 * Checks how events reported by an agent's hooks turn into the state shown for its terminal, and
 * which terminal an event may change. The first test feeds one long series of events through
 * apply_hook_event, each call taking the state returned by the one before, so the order of the
 * steps matters. It then tries single events on the final state for conversation ids and failures.
 * The second test fills a registry by hand and checks that a token leads to its own session only
 * while that session is running.
 */
#include <gtest/gtest.h>

#include "terminals/hook_state.hpp"

namespace zuvo::terminals {
namespace {

constexpr const char* kUuid = "123e4567-e89b-12d3-a456-426614174000";

HookEvent named(std::string name) { return HookEvent{.name = std::move(name)}; }

TEST(AgentHookState, EventsDriveTheStateMachine) {
  struct Step {
    HookEvent event;
    std::string state;
    std::optional<std::string> doing;
    // Moves only when the state changes: the question at 500 keeps its time when a notification
    // arrives at 600, while `at_ms` follows every event.
    std::uint64_t since;  // the time the state began
    // Never goes below zero: the steps contain one SubagentStart and two SubagentStops, and the
    // second stop leaves it at 0.
    std::uint32_t subagents = 0;
  };
  HookEvent prompt = named("UserPromptSubmit");
  prompt.prompt = "fix it";
  prompt.session_id = kUuid;
  HookEvent bash = named("PreToolUse");
  bash.tool_name = "Bash";
  bash.detail = "npm test";
  HookEvent mcp = named("PreToolUse");
  // Split at the double underscores into server and tool, shown as "github: create_issue".
  mcp.tool_name = "mcp__github__create_issue";
  HookEvent solo = named("PreToolUse");
  // Has no second double underscore and so no tool part; the name is then shown whole.
  solo.tool_name = "mcp__solo";
  HookEvent ask = named("PreToolUse");
  ask.tool_name = "AskUserQuestion";
  ask.detail = "which branch?";
  HookEvent sub_tool = named("PreToolUse");
  // A subagent's tool call sets the state back to working, but the main agent's question stays in
  // `doing` until the next event that clears it.
  sub_tool.is_subagent = true;
  sub_tool.tool_name = "Read";
  HookEvent permission_note = named("Notification");
  permission_note.notification_type = "permission_prompt";
  HookEvent idle = named("Notification");
  // An idle notification changes neither a failed nor a ready state, so a failure stays visible
  // until the next real event.
  idle.notification_type = "idle_prompt";
  HookEvent failure = named("StopFailure");
  HookEvent permission = named("PermissionRequest");
  permission.tool_name = "Write";
  HookEvent elicitation = named("Elicitation");
  HookEvent compact = named("PostCompact");
  compact.reason = "manual";

  // Each step happens at time 100 * (index + 1).
  const Step steps[] = {
      {prompt, "working", std::nullopt, 100},
      {bash, "working", "Bash: npm test", 100},
      {mcp, "working", "github: create_issue", 100},
      {solo, "working", "mcp__solo", 100},
      {ask, "asking", "asks: which branch?", 500},
      {permission_note, "asking", "asks: which branch?", 500},  // already asking: unchanged
      {sub_tool, "working", "asks: which branch?", 700},         // a subagent's tool does not clear it
      {named("PostToolUse"), "working", std::nullopt, 700},
      {named("SubagentStart"), "working", std::nullopt, 700, 1},
      {named("SubagentStop"), "working", std::nullopt, 700, 0},
      {named("SubagentStop"), "working", std::nullopt, 700, 0},
      {failure, "failed", std::nullopt, 1200},
      {idle, "failed", std::nullopt, 1200},
      {named("Stop"), "ready", std::nullopt, 1400},
      {idle, "ready", std::nullopt, 1400},
      {permission, "asking", "wants to use Write", 1600},
      {elicitation, "asking", "asks for input", 1600},
      {named("ElicitationResult"), "working", std::nullopt, 1800},
      {named("PreCompact"), "working", "compacting the conversation", 1800},
      {compact, "ready", std::nullopt, 2000},
      {named("SomethingNew"), "ready", std::nullopt, 2000},
  };
  // Starts empty, so the first event also has to create the state.
  std::optional<AgentHookState> hook;
  std::uint64_t now = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    now = 100 * (i + 1);
    hook = apply_hook_event(hook, steps[i].event, now);
    SCOPED_TRACE(::testing::Message() << "step " << i << " " << steps[i].event.name);
    EXPECT_EQ(hook_state_name(hook->state), steps[i].state);
    EXPECT_EQ(hook->doing, steps[i].doing);
    EXPECT_EQ(hook->since_ms, steps[i].since);
    EXPECT_EQ(hook->subagents, steps[i].subagents);
    // Every event counts, even one with an unknown name such as "SomethingNew", which otherwise
    // leaves state, text and start time as they were.
    EXPECT_EQ(hook->events, i + 1);
    EXPECT_EQ(hook->at_ms, now);
    EXPECT_EQ(hook->event, steps[i].event.name);
  }
  // Only the first event carried a prompt and a session id; both have to survive all the later
  // events that lack them.
  EXPECT_EQ(hook->prompt, "fix it");
  EXPECT_EQ(hook->conversation_id, kUuid);
  EXPECT_EQ(hook->error, std::nullopt);  // Stop cleared the failure's "unknown"

  // Conversation ids: only hyphenated UUIDs count; clearing reasons forget them.
  HookEvent not_uuid = named("Stop");
  // The same digits without hyphens: the id is ignored and the earlier one stays, rather than
  // being cleared.
  not_uuid.session_id = "123e4567e89b12d3a456426614174000";
  hook = apply_hook_event(hook, not_uuid, now);
  EXPECT_EQ(hook->conversation_id, kUuid);
  HookEvent logout = named("SessionEnd");
  logout.reason = "logout";
  // The result is not stored in `hook`, so the next check still starts from a state that has the
  // conversation id.
  EXPECT_EQ(apply_hook_event(hook, logout, now).conversation_id, kUuid);
  HookEvent clear = named("SessionEnd");
  clear.reason = "clear";
  EXPECT_EQ(apply_hook_event(hook, clear, now).conversation_id, std::nullopt);
  // Carries no error of its own, so the state has to fall back to "unknown"; the agent's last
  // message is kept as the last reply.
  HookEvent failed = named("StopFailure");
  failed.last_assistant_message = "partial";
  auto failed_state = apply_hook_event(hook, failed, now);
  EXPECT_EQ(failed_state.error, "unknown");
  EXPECT_EQ(failed_state.last_reply, "partial");
}

TEST(AgentHookState, TokensFindOnlyTheirRunningSession) {
  auto registry = std::make_shared<TerminalRegistry>();
  // Puts a session straight into the registry under the given id, with only the fields that the
  // token lookup and the hook need.
  auto add = [&](std::uint32_t id, std::optional<std::string> token, bool running) {
    TerminalInfo info;
    info.id = id;
    info.rows = 4;
    info.cols = 10;
    info.hook_token = std::move(token);
    info.running = running;
    registry->sessions[id] = TerminalEntry{std::make_shared<TerminalSession>(info, std::nullopt, std::nullopt), {}, {}};
  };
  add(1, "token-one", true);
  add(2, "token-two", true);
  add(3, "token-old", false);
  // A running session without a token must not be found by the empty token tried below.
  add(4, std::nullopt, true);
  // Only the whole token of a running session: every byte counts, the last one too.
  const std::pair<const char*, bool> tokens[] = {
      {"token-one", true},   {"token-two", true},  {"token-on", false},  {"token-onf", false},
      {"Token-one", false},  {"token-one ", false}, {"token-oNe", false}, {"token-old", false},
      {"", false},
  };
  for (const auto& [token, valid] : tokens) EXPECT_EQ(hook_token_valid(*registry, token), valid) << token;
  // Differs from "token-two" only in its last byte, so a comparison that stops early would change
  // session 2.
  EXPECT_EQ(terminal_apply_hook(*registry, "token-twp", named("UserPromptSubmit")), std::nullopt);
  // Success returns the id of the session that the token belongs to.
  EXPECT_EQ(terminal_apply_hook(*registry, "token-two", named("UserPromptSubmit")), 2u);
  EXPECT_EQ(terminal_apply_hook(*registry, "token-old", named("UserPromptSubmit")), std::nullopt);
  // The accepted event has to reach session 2 alone; session 1 still has no hook state.
  EXPECT_FALSE(registry->sessions[1].session->info_copy().hook);
  EXPECT_EQ(registry->sessions[2].session->info_copy().hook->state, HookStateKind::Working);
}

}  // namespace
}  // namespace zuvo::terminals
