// The control state: pane requests and their answers, taking panes back, the pane listing, the
// summary of action texts, and the three commands through the dispatcher's decoding.
#include <gtest/gtest.h>

#include <thread>

#include "browser_tools/control_test_support.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;
using testing::BrowserToolsFixture;

// A request lives until its first answer. The answer command returns true if a waiter got it and
// false if there was none, so a second answer for the same id is no error, just without effect.
TEST(AgentBrowserControl, AsksAreNumberedFromOneAndAnsweredOnce) {
  AgentBrowserControl control;
  auto first = control.ask();
  auto second = control.ask();
  EXPECT_EQ(first.id, 1u);
  EXPECT_EQ(second.id, 2u);

  EXPECT_EQ(agent_browser_answer(control, first.id, "p1", true, std::nullopt), true);
  EXPECT_EQ(agent_browser_answer(control, first.id, "p1", true, std::nullopt), false);
  // The answer came before anyone waited. It is kept in the receiver, so a wait of zero still
  // finds it.
  auto got = first.receiver.wait_for(0ms);
  ASSERT_TRUE(got);
  auto* grant = std::get_if<AgentBrowserPaneGrant>(&*got);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->pane, "p1");
  EXPECT_TRUE(grant->created);
  EXPECT_FALSE(second.receiver.wait_for(10ms)) << "the other request got nothing";
}

// An error, even an empty one, takes precedence over a pane. A pane must have more than blanks and
// at most 200 bytes, but is passed on as sent, blanks included. An answer with neither is refused
// and must not use up the request, or the agent would wait without a chance of a correct answer.
TEST(AgentBrowserControl, AnswerChoosesErrorOverPaneAndRefusesUnusablePanes) {
  struct Case {
    const char* what;
    std::optional<std::string> pane;
    std::optional<bool> created;
    std::optional<std::string> error;
    // Either the delivered answer or that the command refuses (and the request stays pending).
    std::optional<AgentBrowserAnswer> delivered;
  };
  // 304 characters with the "é" as the 300th. Counted in characters it survives and "tail" is cut;
  // the kept text is 301 bytes long, so a limit in bytes would split the letter.
  const std::string long_error = std::string(299, 'x') + "é" + "tail";
  const Case cases[] = {
      {"pane, created absent", "p2", std::nullopt, std::nullopt, AgentBrowserPaneGrant{"p2", false}},
      {"pane kept untrimmed", " p3 ", false, std::nullopt, AgentBrowserPaneGrant{" p3 ", false}},
      {"pane of 200 bytes", std::string(200, 'a'), true, std::nullopt, AgentBrowserPaneGrant{std::string(200, 'a'), true}},
      {"pane of 201 bytes", std::string(201, 'a'), true, std::nullopt, std::nullopt},
      {"pane of spaces", "   ", true, std::nullopt, std::nullopt},
      {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"error wins", "p4", true, "no room", AgentBrowserRefusal{"no room"}},
      {"empty error is an error", std::nullopt, std::nullopt, "", AgentBrowserRefusal{""}},
      {"error cut to 300 characters", std::nullopt, std::nullopt, long_error,
       AgentBrowserRefusal{std::string(299, 'x') + "é"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AgentBrowserControl control;
    auto ask = control.ask();
    auto result = agent_browser_answer(control, ask.id, c.pane, c.created, c.error);
    if (!c.delivered) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(), "invalid input: an answer names a pane or an error");
      // A valid answer still gets through, which it could not if the refused one had removed the
      // request.
      EXPECT_EQ(agent_browser_answer(control, ask.id, "later", false, std::nullopt), true)
          << "a refused answer leaves the request pending";
      continue;
    }
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    auto got = ask.receiver.wait_for(0ms);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->index(), c.delivered->index());
    if (auto* grant = std::get_if<AgentBrowserPaneGrant>(&*got)) {
      EXPECT_EQ(grant->pane, std::get<AgentBrowserPaneGrant>(*c.delivered).pane);
      EXPECT_EQ(grant->created, std::get<AgentBrowserPaneGrant>(*c.delivered).created);
    } else {
      EXPECT_EQ(std::get<AgentBrowserRefusal>(*got).message, std::get<AgentBrowserRefusal>(*c.delivered).message);
    }
  }
}

TEST(AgentBrowserControl, LateAnswersFindNoWaiter) {
  AgentBrowserControl control;
  {
    auto ask = control.ask();
    EXPECT_FALSE(ask.receiver.wait_for(20ms));
    // A waiter that gave up withdraws its request, so an answer arriving later is told that nobody
    // took it.
    control.ask_drop(ask.id);
    EXPECT_EQ(agent_browser_answer(control, ask.id, "p", false, std::nullopt), false) << "dropped";
  }
  // Only the id is copied out. The receiver belongs to the temporary and is destroyed at the end
  // of this statement.
  auto gone = control.ask().id;
  // The waiter let go of its receiver without dropping the request.
  EXPECT_EQ(agent_browser_answer(control, gone, "p", false, std::nullopt), false);
  EXPECT_EQ(agent_browser_answer(control, 99, "p", false, std::nullopt), false) << "never asked";
}

TEST(AgentBrowserControl, AnswerFromAnotherThreadWakesTheWaiter) {
  AgentBrowserControl control;
  auto ask = control.ask();
  // The thread joins in its destructor. It is declared after the control and the request it uses,
  // so it ends before they are destroyed, even when an assertion leaves the test early.
  std::jthread answer([&] {
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(control.deliver(ask.id, AgentBrowserPaneGrant{"p9", false}), true);
  });
  // The five seconds are only an upper bound; the delivery after 30 ms ends the wait.
  auto got = ask.receiver.wait_for(5s);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<AgentBrowserPaneGrant>(*got).pane, "p9");
}

// The token is the key for everything kept about an agent: its session, its pane and the lock for
// its calls. forget must remove all of these together.
TEST(AgentBrowserControl, RegistrationsTokensAndForgetting) {
  AgentBrowserControl control;
  control.add_registration({"tok-a", "Claude", "claude", std::nullopt, std::nullopt, false});
  control.add_registration({"tok-b", "Codex", "codex", std::nullopt, std::nullopt, false});
  control.set_session("tok-a", 7);
  // Setting a session or pane for an unknown token is ignored and creates no registration.
  control.set_session("unknown", 8);
  control.set_pane("tok-a", "p1");
  control.set_pane("unknown", "p2");
  EXPECT_TRUE(control.token_known("tok-a"));
  // A token counts only as a whole; a prefix of a registered one and the empty text are unknown.
  EXPECT_FALSE(control.token_known("tok-"));
  EXPECT_FALSE(control.token_known(""));
  EXPECT_EQ(control.tokens_of_session(7), std::vector<std::string>{"tok-a"});
  auto a = control.registration("tok-a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->session, 7u);
  EXPECT_EQ(a->pane, "p1");

  auto lock = control.call_lock("tok-a");
  // Repeated calls for one token must get the same lock, since two different locks would let its
  // calls run at the same time. Other tokens have their own, so agents do not hold each other up.
  EXPECT_EQ(control.call_lock("tok-a"), lock);
  EXPECT_NE(control.call_lock("tok-b"), lock);
  control.forget("tok-a");
  EXPECT_FALSE(control.token_known("tok-a"));
  EXPECT_FALSE(control.registration("tok-a"));
  EXPECT_NE(control.call_lock("tok-a"), lock) << "the call lock went with the registration";
  EXPECT_TRUE(control.token_known("tok-b"));
}

// Agents without a pane have no row. The order compares bytes and not numbers, so "p10" comes
// before "p2" because 1 sorts before 2. A missing session is written as null.
TEST(AgentBrowserControl, PanesAreSortedByBytesAndLeaveOutAgentsWithoutOne) {
  AgentBrowserControl control;
  control.add_registration({"t1", "One", "claude", "p2", 1, false});
  control.add_registration({"t2", "Two", "codex", std::nullopt, 2, false});
  control.add_registration({"t3", "Three", "claude", "p10", std::nullopt, true});
  auto rows = control.panes();
  ASSERT_EQ(rows.size(), 2u);
  // The ordered json keeps the keys in the order in which they were written, so the text also pins
  // the order of the fields.
  EXPECT_EQ(nlohmann::ordered_json(rows).dump(),
            R"([{"pane":"p10","session":null,"name":"Three","stopped":true},)"
            R"({"pane":"p2","session":1,"name":"One","stopped":false}])");
}

// The stop applies to the pane, so all agents that share it are marked, but the audit log and the
// listeners hear of it once per call and not once per agent.
TEST(AgentBrowserControl, StopMarksEveryAgentOfThePaneWithOneRowAndOneEvent) {
  BrowserToolsFixture f;
  f.add_agent("t1", "One", "shared");
  f.add_agent("t2", "Two", "shared");
  f.add_agent("t3", "Three", "other");

  EXPECT_TRUE(agent_browser_stop(f.context(), "shared", true));
  EXPECT_TRUE(f.control.registration("t1")->stopped);
  EXPECT_TRUE(f.control.registration("t2")->stopped);
  EXPECT_FALSE(f.control.registration("t3")->stopped);
  // No agent has this pane. The call returns false and leaves no trace, which is why two rows and
  // two events are expected after three calls.
  EXPECT_FALSE(agent_browser_stop(f.context(), "nobody's", true));
  EXPECT_TRUE(agent_browser_stop(f.context(), "shared", false));
  EXPECT_FALSE(f.control.registration("t1")->stopped);

  auto rows = f.audit_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].actor, "user");
  EXPECT_EQ(rows[0].target, "shared");
  EXPECT_EQ(rows[0].detail, "the user took the pane back");
  EXPECT_EQ(rows[1].detail, "the user gave the pane back to its agent");
  auto events = f.hub->take("agent-browser");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].dump(), R"({"kind":"stopped","pane":"shared","stopped":true})");
  EXPECT_EQ(events[1].dump(), R"({"kind":"stopped","pane":"shared","stopped":false})");
}

// Name and session come from the call, while the pane is the one passed as an argument: the second
// event says p2 although the call itself holds p1. A call without a session gives null.
TEST(AgentBrowserControl, ActionEventCarriesTheCallersNameAndSession) {
  BrowserToolsFixture f;
  AgentBrowserCall call{f.context(), "tok", "Claude Code", "claude", "p1", std::nullopt};
  agent_browser_action_event(call, "p1", "Clicked \"Send\"");
  call.session = 4;
  agent_browser_action_event(call, "p2", "Typed");
  auto events = f.hub->take("agent-browser");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].dump(),
            R"({"kind":"action","name":"Claude Code","pane":"p1","session":null,"text":"Clicked \"Send\""})");
  EXPECT_EQ(events[1].dump(), R"({"kind":"action","name":"Claude Code","pane":"p2","session":4,"text":"Typed"})");
}

TEST(AgentBrowserSummary, ShortensToTheFirstSentencesFirstLine) {
  struct Case {
    std::string text;
    std::string summary;
  };
  // A full stop ends the sentence only before a blank or at the end, so "1.2" stays whole, and a
  // run of closing stops is removed together. The limit is 160 characters and not bytes: after 159
  // letters the first "é" still fits, although it brings the text to 161 bytes.
  const Case cases[] = {
      {"Opened the page. Then more.", "Opened the page"},
      {"First line\r\nsecond line", "First line"},
      {"Done...", "Done"},
      {"Version 1.2 is out", "Version 1.2 is out"},
      {std::string(200, 'w'), std::string(160, 'w')},
      {std::string(159, 'w') + "éé", std::string(159, 'w') + "é"},
      {"", ""},
      {"Ends with a stop.", "Ends with a stop"},
  };
  for (const auto& c : cases) EXPECT_EQ(agent_browser_summary(c.text), c.summary) << c.text;
}

// Runs the commands by name with JSON arguments, so it covers the decoding and the shape of
// results and errors that the direct calls above skip.
TEST(AgentBrowserCommands, DecodeTheirArgumentsAndAnswer) {
  BrowserToolsFixture f;
  auto ask = f.control.ask();
  auto refused = testing::run_command(f.app, "agent_browser_answer", {{"ask", ask.id}, {"pane", " "}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value.dump(), R"({"kind":"InvalidInput","message":"invalid input: an answer names a pane or an error"})");
  // The request id has no default, so decoding fails before the answer is looked at.
  EXPECT_FALSE(testing::run_command(f.app, "agent_browser_answer", {{"pane", "p"}}).ok) << "ask is required";
  // The earlier refusal left the request pending, so it can be answered here. An explicit null
  // reads like a missing argument: created becomes false, and error does not count as an error.
  auto answered = testing::run_command(f.app, "agent_browser_answer",
                                       {{"ask", ask.id}, {"pane", "p5"}, {"created", nullptr}, {"error", nullptr}});
  ASSERT_TRUE(answered.ok);
  EXPECT_EQ(answered.value, true);
  EXPECT_EQ(std::get<AgentBrowserPaneGrant>(*ask.receiver.wait_for(0ms)).created, false);

  f.add_agent("t1", "One", "p5", 3);
  auto stop = testing::run_command(f.app, "agent_browser_stop", {{"pane", "p5"}, {"stopped", true}});
  ASSERT_TRUE(stop.ok);
  EXPECT_EQ(stop.value, true);
  auto panes = testing::run_command(f.app, "agent_browser_panes", nlohmann::json::object());
  ASSERT_TRUE(panes.ok);
  // The row shows the stop made just before, so both commands work on the same control state.
  EXPECT_EQ(panes.value.dump(), R"([{"pane":"p5","session":3,"name":"One","stopped":true}])");
  // The text "yes" is not taken for a boolean; the command fails instead of guessing.
  EXPECT_FALSE(testing::run_command(f.app, "agent_browser_stop", {{"pane", "p5"}, {"stopped", "yes"}}).ok);
}

}  // namespace
}  // namespace zuvo::browser_tools
