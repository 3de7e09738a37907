// Typing into the fake agent in a real pty, and the paste test on its own.
#include <gtest/gtest.h>

#include <fstream>

#include "terminal_test_support.hpp"
#include "terminals/agent_paste.hpp"

namespace zuvo::terminals::testing {
namespace {

TEST(AgentTyping, PasteVisible) {
  std::string twelve_lines;
  for (int i = 0; i < 12; ++i) twelve_lines += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  struct Case {
    std::string line, message;
    bool visible;
  };
  // A placeholder with a count has to fit the message: "+11 lines" is refused for "a\nb\nc", which
  // has only two line feeds. A count too large for a 64-bit integer must neither fail nor hide the
  // paste. For plain text, runs of white space compare equal, and a cut-off line counts if enough
  // of the message shows: "please refa" does, "ple" does not. A message as short as "ok" counts
  // when it is there in full.
  const Case cases[] = {
      {"[Pasted text #1 +11 lines]", twelve_lines, true},
      {"[Pasted text #1 +11 lines]", "a\nb\nc", false},
      {"[pasted text]", "anything", true},
      {"[Pasted text #1 +99999999999999999999999 lines]", "x", true},
      {"fix the tests   now", "fix the\ntests now", true},
      {"please refactor the parser so th", "please refactor the parser so that it handles comments", true},
      {"please refa", "please refactor the parser so that it handles comments", true},
      {"ple", "please refactor the parser so that it handles comments", false},
      {"", "anything", false},
      {"something else entirely", "fix the tests", false},
      {"ok", "ok", true},
      {"xok", "ok", true},
  };
  for (const auto& c : cases) EXPECT_EQ(paste_visible(c.line, c.message), c.visible) << c.line << " / " << c.message;
}

// One fake agent in its own 80 by 24 terminal. The constructor returns only after waiting for the
// agent's prompt, so a test can paste right away; submitted() then reads back what the agent
// logged.
struct AgentRun {
  Terminals terminals;
  std::uint32_t id = 0;
  std::string log_path;

  explicit AgentRun(std::vector<std::string> flags) {
    // The process id keeps parallel test processes apart, the object's address keeps agents alive
    // at the same time apart.
    log_path = ::testing::TempDir() + "/fake_agent_" + std::to_string(::getpid()) + "_" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log";
    // An agent created later can get the same address and so the same path. Without the removal,
    // messages logged for an earlier case would count for the new one.
    std::remove(log_path.c_str());
    std::vector<std::string> args = {fake_agent_path(), "--log", log_path};
    args.insert(args.end(), flags.begin(), flags.end());
    auto info = terminals.start("python3", args, nullptr, 80, 24, [](auto& o) { o.agent_id = "claude"; });
    EXPECT_TRUE(info) << info.error().message();
    id = info->id;
    // Ready once its prompt shows.
    EXPECT_TRUE(eventually([&] {
      // The screen may not be readable yet, so a missing result just means another try.
      auto lines = terminal_screen_lines(*terminals.registry, id);
      return lines && screen_state("claude", *lines).kind == ScreenKind::Prompt;
    }));
  }

  // Each log line is one JSON string, so a message with line feeds still takes a single line and
  // comes back as one entry. A log that does not exist yet gives an empty list.
  std::vector<std::string> submitted() {
    std::ifstream in(log_path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line).get<std::string>());
    return out;
  }
};

TEST(AgentTyping, MessagesReachTheFakeAgent) {
  std::string twelve_lines;
  for (int i = 0; i < 12; ++i) twelve_lines += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  struct Case {
    std::vector<std::string> flags;
    std::optional<std::string> engine;
    std::string message;
    PasteOutcome::Kind kind;
    // Compared as a prefix, so an empty string accepts any text.
    std::string text_start;
    bool submitted;
    std::optional<std::string> logged = std::nullopt;  // what the agent took, when not the message
  };
  // Submitted describes what the paste code saw, not what the agent logged: with --swallow the
  // outcome is Submitted while the log stays empty. Typed means the text went out but Enter was
  // held back, NotTyped that nothing was typed. Without bracketed paste both a line feed and a
  // carriage return in the message lead to NotTyped.
  const Case cases[] = {
      {{}, "claude", "fix the tests", PasteOutcome::Kind::Submitted, "", true},
      {{}, "claude", twelve_lines, PasteOutcome::Kind::Submitted, "", true},
      {{"--collapse-lines", "1"}, "claude", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl", PasteOutcome::Kind::Submitted, "", true},
      {{}, std::nullopt, "no engine", PasteOutcome::Kind::Submitted, "", true},
      {{"--swallow"}, "claude", "taken at once", PasteOutcome::Kind::Submitted, "", false},
      {{"--dialog-on-paste"}, "claude", "risky", PasteOutcome::Kind::Typed,
       "the screen changed while typing (dialog: \"\u276f 1. Yes\" is selected)", false},
      {{"--no-bracketed-paste"}, "claude", "two\nlines", PasteOutcome::Kind::NotTyped,
       "the agent has not enabled bracketed paste", false},
      {{}, "gemini", "unknown engine", PasteOutcome::Kind::Typed,
       "the pasted text did not appear in the agent's input line; Enter was not pressed", false},
      // A paste end inside the message would turn the rest into keys and its CR into a submission.
      {{}, "claude", "first\x1b[201~\rsecond", PasteOutcome::Kind::Submitted, "", true, "first second"},
      {{"--no-bracketed-paste"}, "claude", "one\rtwo", PasteOutcome::Kind::NotTyped,
       "the agent has not enabled bracketed paste", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 20) + " " + ::testing::PrintToString(c.flags));
    // A new agent for each case, so neither its flags nor its log carry over into the next one.
    AgentRun agent(c.flags);
    auto outcome = agent_paste_submit(*agent.terminals.registry, agent.id, c.engine, c.message);
    // Compared as integers so that a failure prints readable numbers.
    EXPECT_EQ(static_cast<int>(outcome.kind), static_cast<int>(c.kind)) << outcome.text;
    EXPECT_TRUE(outcome.text.starts_with(c.text_start)) << outcome.text;
    if (c.submitted) {
      auto logged = c.logged.value_or(c.message);
      // Comparing the whole list also catches a message submitted twice or split into two.
      EXPECT_TRUE(eventually([&] { return agent.submitted() == std::vector<std::string>{logged}; }))
          << ::testing::PrintToString(agent.submitted());
    } else {
      // That nothing arrives can't be polled for, so the agent gets a moment to log a wrong
      // submission before the check.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_TRUE(agent.submitted().empty());
    }
  }
  // The agent is busy after a submission, then back at its prompt.
  AgentRun agent({"--busy", "1"});
  // The one-second busy time leaves room for the polling below to see the busy screen before the
  // prompt returns.
  ASSERT_EQ(agent_paste_submit(*agent.terminals.registry, agent.id, "claude", "go").kind, PasteOutcome::Kind::Submitted);
  EXPECT_TRUE(eventually([&] {
    return screen_state("claude", *terminal_screen_lines(*agent.terminals.registry, agent.id)).kind == ScreenKind::Busy;
  }));
  EXPECT_TRUE(eventually([&] {
    return screen_state("claude", *terminal_screen_lines(*agent.terminals.registry, agent.id)).kind == ScreenKind::Prompt;
  }));
  // This registry has started only one terminal, and 77 is not its id; the error has to come back
  // as an outcome with its text.
  auto missing = agent_paste_submit(*agent.terminals.registry, 77, "claude", "x");
  EXPECT_EQ(missing.kind, PasteOutcome::Kind::NotTyped);
  EXPECT_EQ(missing.text, "terminal: no terminal session 77");
}

}  // namespace
}  // namespace zuvo::terminals::testing
