// The delivery thread's waiting rules on a fixed clock, to the millisecond.
#include <gtest/gtest.h>

#include "composer/delivery.hpp"

namespace zuvo::composer {
namespace {

using terminals::AgentHookState;
using terminals::HookStateKind;
using terminals::ScreenKind;

// Builds a hook state with just the two fields these tests vary. The second one names what the
// agent is asking about.
AgentHookState hook(HookStateKind kind, std::optional<std::string> doing = std::nullopt) {
  AgentHookState h;
  h.state = kind;
  h.doing = std::move(doing);
  return h;
}

// Each case gives readiness_hold a screen, a hook state and the times of the last input and
// output, and expects the hold text, or none when a message may be typed.
TEST(ComposerReadiness, HoldsByScreenHookAndQuiet) {
  constexpr std::int64_t now = 100000;
  const std::string typing = "waiting until you stop typing in the terminal";
  const std::string quiet = "waiting until the agent is quiet";
  const std::string working = "the agent is working";
  const std::string asking = "the agent is waiting for your answer in the terminal";
  const std::string unknown =
      "ZUVO cannot see the agent's input prompt (no screen signatures for this engine); send messages yourself";
  struct Case {
    const char* name;
    ScreenKind screen;
    std::optional<AgentHookState> hook;
    std::optional<std::uint64_t> input, output;
    std::optional<std::string> hold;
  };
  // The order of the rules shows where several apply. A draft or a dialog on screen wins over the
  // hook. A working or asking hook wins over the clock, and recent typing wins over recent output.
  // An unknown screen holds even when the hook says ready. Input blocks for 2000 ms and output for
  // 1500 ms, and both limits are exclusive: at exactly that age the hold is gone. A time ahead of
  // the clock counts as recent.
  const Case cases[] = {
      {"ready", ScreenKind::Prompt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"typed 1999 ms ago", ScreenKind::Prompt, std::nullopt, now - 1999, std::nullopt, typing},
      {"typed 2000 ms ago", ScreenKind::Prompt, std::nullopt, now - 2000, std::nullopt, std::nullopt},
      {"printed 1499 ms ago", ScreenKind::Prompt, std::nullopt, std::nullopt, now - 1499, quiet},
      {"printed 1500 ms ago", ScreenKind::Prompt, std::nullopt, std::nullopt, now - 1500, std::nullopt},
      {"typed and printed", ScreenKind::Prompt, std::nullopt, now - 10, now - 10, typing},
      {"a stamp from the future", ScreenKind::Prompt, std::nullopt, now + 5000, std::nullopt, typing},
      {"hook working over both", ScreenKind::Prompt, hook(HookStateKind::Working), now - 10, now - 10, working},
      {"hook asking", ScreenKind::Prompt, hook(HookStateKind::Asking), std::nullopt, std::nullopt, asking},
      {"hook asking what", ScreenKind::Prompt, hook(HookStateKind::Asking, "Bash"), std::nullopt, std::nullopt,
       asking + " (Bash)"},
      {"hook ready", ScreenKind::Prompt, hook(HookStateKind::Ready), std::nullopt, std::nullopt, std::nullopt},
      {"hook failed", ScreenKind::Prompt, hook(HookStateKind::Failed), std::nullopt, std::nullopt, std::nullopt},
      {"draft", ScreenKind::Draft, hook(HookStateKind::Working), std::nullopt, std::nullopt,
       "why; send or clear it in the terminal first"},
      {"dialog", ScreenKind::Dialog, hook(HookStateKind::Asking), std::nullopt, std::nullopt,
       "the agent is asking something; answer it in the terminal (why)"},
      {"busy", ScreenKind::Busy, std::nullopt, std::nullopt, std::nullopt, working},
      {"busy but asking", ScreenKind::Busy, hook(HookStateKind::Asking), std::nullopt, std::nullopt, asking},
      {"unknown screen", ScreenKind::Unknown, std::nullopt, std::nullopt, std::nullopt, unknown},
      {"unknown screen, hook ready", ScreenKind::Unknown, hook(HookStateKind::Ready), std::nullopt, std::nullopt,
       unknown},
      {"unknown screen, hook working", ScreenKind::Unknown, hook(HookStateKind::Working), std::nullopt, std::nullopt,
       working},
  };
  for (const auto& c : cases) {
    // The screen's reason is part of some hold texts, so "why" shows where it lands: in front for
    // a draft, in brackets for a dialog. The unknown screen gets the wording its expected text
    // contains.
    std::string reason = c.screen == ScreenKind::Unknown ? "no screen signatures for this engine" : "why";
    auto hold = readiness_hold({{c.screen, reason}, c.hook, c.input, c.output, now});
    EXPECT_EQ(hold, c.hold) << c.name;
  }
}

// A retry waits 3000 ms from the last attempt, and the seconds left are rounded up. At 10999 there
// are 2001 ms left, shown as 3 s; at 11000 exactly 2000 ms, shown as 2 s; at 12999 a single
// millisecond still reads 1 s. From 13000 on there is no hold, so the text never says 0 s.
TEST(ComposerReadiness, RetryWait) {
  ComposerMessage head;
  head.attempts = 1;
  head.last_attempt_ms = 10000;
  head.last_error = "boom";
  const std::pair<std::int64_t, std::optional<std::string>> cases[] = {
      {10000, "trying again in 3 s: boom"}, {10999, "trying again in 3 s: boom"},
      {11000, "trying again in 2 s: boom"}, {12999, "trying again in 1 s: boom"},
      {13000, std::nullopt},                {20000, std::nullopt},
  };
  for (const auto& [now, hold] : cases) EXPECT_EQ(retry_hold(head, now), hold) << now;
  // Without a stored error the text falls back to a general reason.
  head.last_error.reset();
  EXPECT_EQ(retry_hold(head, 12000), "trying again in 1 s: the last attempt failed");
  // With no attempts made there is nothing to wait for, even though the attempt time equals now.
  head.attempts = 0;
  EXPECT_EQ(retry_hold(head, 10000), std::nullopt);
}

// Either source is enough: a busy screen without a hook, or a working hook over a screen that
// shows the prompt. An unknown screen alone doesn't count as busy.
TEST(ComposerReadiness, BusyByHookOrScreen) {
  EXPECT_TRUE(agent_busy({ScreenKind::Busy, ""}, std::nullopt));
  EXPECT_TRUE(agent_busy({ScreenKind::Prompt, ""}, hook(HookStateKind::Working)));
  EXPECT_FALSE(agent_busy({ScreenKind::Prompt, ""}, hook(HookStateKind::Ready)));
  EXPECT_FALSE(agent_busy({ScreenKind::Unknown, ""}, std::nullopt));
}

}  // namespace
}  // namespace zuvo::composer
