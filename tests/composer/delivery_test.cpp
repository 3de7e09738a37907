// The delivery pass against the fake agent in real ptys: typed once, Esc once, retries and giving
// up, failures after typing, holds, and one typing at a time across panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "composer/agent_actions.hpp"
#include "composer/delivery.hpp"
#include "composer_test_support.hpp"
#include "terminals/agent_paste.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::composer {
namespace {

using testing::FakeAgent;
using testing::migrated_database;
using terminals::testing::eventually;
using terminals::testing::Terminals;

// A pane, its store and a clock the test moves: real time plus an offset, since the store stamps
// claims with the real clock.
struct Bench {
  Terminals terminals;
  std::shared_ptr<db::Database> database = migrated_database();
  // On the heap: ThreadSanitizer forgets a mutex only when its memory is freed, so the mutexes of an
  // earlier test's bench at the same stack address would join this one's lock order.
  std::unique_ptr<ComposerPanes> owned_panes = std::make_unique<ComposerPanes>();
  ComposerPanes& panes = *owned_panes;
  std::atomic<std::int64_t> offset{100000};  // far past the start-up output: the agent is quiet
  DeliveryContext ctx{panes, *database, *terminals.registry, [this] { return now_ms() + offset.load(); }};

  ComposerMessage queue(const std::string& target, const std::string& text, bool interrupt = false) {
    auto db = database->lock();
    return queue_message(*db, target, text, interrupt).value();
  }
  ComposerMessage message(std::int64_t id) {
    auto db = database->lock();
    return message_by_id(*db, id).value();
  }
  std::vector<std::string> pass() { return composer_pass(ctx); }
  std::optional<std::string> hold(const std::string& target) { return panes.hold(target); }
};

TEST(ComposerDelivery, QueuedMessagesAreTypedOnceInOrder) {
  Bench bench;
  FakeAgent agent(bench.terminals, {});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  auto first = bench.queue("pane", "first message");
  auto second = bench.queue("pane", "second\nmessage");
  EXPECT_EQ(bench.pass(), std::vector<std::string>{"pane"});
  EXPECT_EQ(bench.message(first.id).state, "sent");
  EXPECT_EQ(bench.message(second.id).state, "pending");
  EXPECT_FALSE(bench.hold("pane"));
  // The agent works on the first one for a while: the second waits with a hold, then goes.
  EXPECT_TRUE(eventually([&] {
    bench.pass();
    return bench.message(second.id).state == "sent";
  }));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(bench.pass().empty());
  EXPECT_TRUE(eventually([&] { return agent.submitted().size() == 2; }));
  // The fake puts a short paste's lines on one input line.
  EXPECT_EQ(agent.submitted(), (std::vector<std::string>{"first message", "second message"}));
  EXPECT_EQ(agent.pastes(), 2u);
  auto sent = bench.message(first.id);
  EXPECT_EQ(sent.attempts, 1u);
  EXPECT_EQ(sent.session_id, agent.id);
  EXPECT_EQ(sent.engine, "claude");
}

TEST(ComposerDelivery, InterruptSendsOneEscThenTypesAtThePrompt) {
  Bench bench;
  FakeAgent agent(bench.terminals, {"--busy", "2"});
  ASSERT_EQ(terminals::agent_paste_submit(*bench.terminals.registry, agent.id, "claude", "long job").kind,
            terminals::PasteOutcome::Kind::Submitted);
  ASSERT_TRUE(eventually([&] { return agent.screen() == terminals::ScreenKind::Busy; }));
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  auto urgent = bench.queue("pane", "stop and do this", true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(bench.pass().empty());
    EXPECT_EQ(bench.hold("pane"), "interrupting the current work (Esc sent)");
  }
  EXPECT_TRUE(eventually([&] { return agent.escapes() == 1; }));
  EXPECT_TRUE(eventually([&] {
    bench.pass();
    return bench.message(urgent.id).state == "sent";
  }));
  EXPECT_EQ(agent.escapes(), 1u);
  EXPECT_TRUE(eventually([&] { return agent.submitted().size() == 2; }));
  EXPECT_EQ(agent.submitted().back(), "stop and do this");
}

TEST(ComposerDelivery, NothingTypedIsRetriedThreeTimesThenGivenUp) {
  Bench bench;
  FakeAgent agent(bench.terminals, {"--no-bracketed-paste"});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  auto m = bench.queue("pane", "two\nlines");
  const std::string why = "the agent has not enabled bracketed paste, so a multi-line message would be submitted line by line";
  // On the real clock, as the store stamps claims. Until the agent's start-up output has gone quiet
  // a pass only waits; the first pass past that wait is the first attempt.
  bench.offset = 0;
  ASSERT_TRUE(eventually([&] {
    bench.pass();
    return bench.hold("pane") != "waiting until the agent is quiet";
  }));
  auto base = bench.offset.load();
  struct Step {
    std::int64_t at;
    std::string hold;
    std::string state;
    std::uint32_t attempts;
  };
  const Step steps[] = {
      {0, "not typed, trying again: " + why, "pending", 1},
      {1, "trying again in 3 s: " + why, "pending", 1},
      {1001, "trying again in 2 s: " + why, "pending", 1},
      {2001, "trying again in 1 s: " + why, "pending", 1},
      {3050, "not typed, trying again: " + why, "pending", 2},
      {6100, "a message failed: " + why, "failed", 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at);
    if (step.at > 0) {
      bench.offset = base + step.at;
      bench.pass();
    }
    EXPECT_EQ(bench.hold("pane"), step.hold);
    auto now = bench.message(m.id);
    EXPECT_EQ(now.state, step.state);
    EXPECT_EQ(now.attempts, step.attempts);
  }
  EXPECT_EQ(bench.message(m.id).last_error, why + " (gave up after 3 attempts)");
  // Nothing pending any more: the note goes.
  bench.pass();
  EXPECT_FALSE(bench.hold("pane"));
  EXPECT_EQ(agent.pastes(), 0u);
}

TEST(ComposerDelivery, EnterNotTakenFailsAtOnceAndIsNeverTypedAgain) {
  Bench bench;
  FakeAgent agent(bench.terminals, {"--dialog-on-paste"});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  auto m = bench.queue("pane", "risky");
  EXPECT_EQ(bench.pass(), std::vector<std::string>{"pane"});
  auto failed = bench.message(m.id);
  EXPECT_EQ(failed.state, "failed");
  ASSERT_TRUE(failed.last_error);
  EXPECT_EQ(bench.hold("pane"), "a message failed: " + *failed.last_error);
  for (int i = 0; i < 3; ++i) bench.pass();
  EXPECT_EQ(agent.pastes(), 1u);
}

TEST(ComposerDelivery, HoldsOfPanesThatCannotTakeAMessage) {
  Bench bench;
  FakeAgent agent(bench.terminals, {});
  FakeAgent unknown(bench.terminals, {}, "gemini");
  auto shell = bench.terminals.start("sh", {"-c", "exec cat"}, nullptr).value();
  struct Case {
    std::string target;
    std::optional<std::uint32_t> session;
    std::string hold;
  };
  ASSERT_TRUE(bench.panes.bind(*bench.database, "paused", agent.id));
  {
    auto db = bench.database->lock();
    ASSERT_TRUE(set_target_paused(*db, "paused", true));
  }
  const Case cases[] = {
      {"paused", std::nullopt, "queue paused"},
      {"gone", 999u, "terminal: no terminal session 999"},
      {"shell", shell.id,
       "ZUVO cannot see the agent's input prompt (no screen signatures for this engine); send messages yourself"},
      {"gemini", unknown.id,
       "ZUVO cannot see the agent's input prompt (no screen signatures for this engine); send messages yourself"},
  };
  for (const auto& c : cases) {
    if (c.session) {
      ASSERT_TRUE(bench.panes.bind(*bench.database, c.target, *c.session));
    }
    bench.queue(c.target, "hello");
  }
  bench.queue("unbound", "hello");
  EXPECT_TRUE(bench.pass().empty());
  for (const auto& c : cases) EXPECT_EQ(bench.hold(c.target), c.hold) << c.target;
  EXPECT_FALSE(bench.hold("unbound"));
  EXPECT_EQ(agent.pastes(), 0u);
  EXPECT_EQ(unknown.pastes(), 0u);

  // The agent's program ends: not running.
  ASSERT_TRUE(bench.panes.bind(*bench.database, "ended", unknown.id));
  bench.queue("ended", "hello");
  ASSERT_TRUE(terminals::terminal_write_bytes(*bench.terminals.registry, unknown.id, "\x03"));
  ASSERT_TRUE(eventually([&] {
    return !(*terminals::terminal_get(*bench.terminals.registry, unknown.id))->info_copy().running;
  }));
  bench.pass();
  EXPECT_EQ(bench.hold("ended"), "the agent is not running");

  // Resumed and emptied: the hold goes.
  {
    auto db = bench.database->lock();
    ASSERT_TRUE(set_target_paused(*db, "paused", false));
  }
  EXPECT_TRUE(eventually([&] {
    bench.pass();
    return !bench.hold("paused") && agent.pastes() == 1;
  }));
}

TEST(ComposerDelivery, BindingMovesTheQueueAndClearsTheHold) {
  Bench bench;
  auto a1 = bench.queue("A", "a1");
  auto a2 = bench.queue("A", "a2");
  for (auto text : {"b1", "b2", "b3"}) bench.queue("B", text);
  {
    auto db = bench.database->lock();
    ASSERT_TRUE(set_target_paused(*db, "A", true));
    auto sent = queue_message(*db, "A", "a-sent", false).value();
    ASSERT_TRUE(claim_message(*db, a1.id, 7, std::nullopt).value());
    ASSERT_TRUE(mark_message_sent(*db, a1.id));
    (void)sent;
  }
  ASSERT_TRUE(bench.panes.bind(*bench.database, "A", 7));
  bench.panes.set_hold("B", "old note");
  ASSERT_TRUE(bench.panes.bind(*bench.database, "B", 7));
  EXPECT_FALSE(bench.panes.session_of("A"));
  EXPECT_EQ(bench.panes.session_of("B"), 7u);
  EXPECT_FALSE(bench.hold("B"));
  auto db = bench.database->lock();
  std::vector<std::string> order;
  auto pending = pending_messages(*db, "B");
  ASSERT_TRUE(pending);
  for (const auto& m : *pending) order.push_back(m.text);
  EXPECT_EQ(order, (std::vector<std::string>{"b1", "b2", "b3", "a2", "a-sent"}));
  EXPECT_TRUE(target_paused(*db, "B").value());
  EXPECT_EQ(message_by_id(*db, a1.id)->target, "A");  // sent stays where it was
  EXPECT_TRUE(pending_messages(*db, "A")->empty());
  (void)a2;
}

TEST(ComposerDelivery, OneTypingAtATimeAcrossPanes) {
  Bench bench;
  FakeAgent one(bench.terminals, {});
  FakeAgent two(bench.terminals, {});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "one", one.id));
  ASSERT_TRUE(bench.panes.bind(*bench.database, "two", two.id));
  std::atomic<int> typing{0}, most{0};
  bench.ctx.type = [&](auto& registry, auto session, const auto& engine, auto text) {
    int now = ++typing;
    most = std::max(most.load(), now);
    auto outcome = terminals::agent_paste_submit(registry, session, engine, text);
    --typing;
    return outcome;
  };
  bench.queue("one", "queued for one");
  bench.queue("two", "queued for two");
  // The send may find "two" typing its queued message, busy, or still showing it: any answer will
  // do; what matters is that it never types while the pass does.
  std::thread sender([&] { (void)deliver_now(bench.ctx, "two", "sent to two at once", false); });
  bench.pass();
  sender.join();
  EXPECT_TRUE(eventually([&] {
    bench.pass();
    auto got = two.submitted();
    return one.submitted().size() == 1 && std::find(got.begin(), got.end(), "queued for two") != got.end();
  }));
  EXPECT_EQ(most.load(), 1);
}

// Until an agent draws its screen again after a resize, the terminal shows the old one: a pane
// widened from one too narrow for the input box's rules shows them cut short, and the prompt line
// reads as a dialog's selected option. A message sent then waits for the new screen instead of
// being refused.
TEST(ComposerDelivery, SendNowWaitsForAScreenRedrawnAfterAResize) {
  Bench bench;
  FakeAgent agent(bench.terminals, {"--redraw-delay", "0.6"});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  ASSERT_TRUE(terminals::terminal_resize(*bench.terminals.registry, agent.id, 15, 20));
  ASSERT_TRUE(eventually([&] { return agent.screen() == terminals::ScreenKind::Dialog; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // drawn again at the narrow width
  ASSERT_TRUE(terminals::terminal_resize(*bench.terminals.registry, agent.id, 70, 20));
  ASSERT_EQ(agent.screen(), terminals::ScreenKind::Dialog);

  auto sent = deliver_now(bench.ctx, "pane", "typed after the redraw", false);
  ASSERT_TRUE(sent) << sent.error().message();
  EXPECT_TRUE(sent->sent) << sent->screen.reason;
  EXPECT_TRUE(eventually([&] { return agent.submitted() == std::vector<std::string>{"typed after the redraw"}; }));
}

TEST(ComposerDelivery, RealTimeTicks) {
  Bench bench;
  FakeAgent agent(bench.terminals, {});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  auto m = bench.queue("pane", "on the real clock");
  // The clock runs in real time from the agent's last output, so the first tick sees that output as
  // recent however long the start took, and the later ticks see it grow quiet.
  auto info = terminals::terminal_info_with_state(**terminals::terminal_get(*bench.terminals.registry, agent.id));
  ASSERT_TRUE(info.last_own_output_ms);
  bench.offset = static_cast<std::int64_t>(*info.last_own_output_ms) - now_ms();
  bench.pass();
  EXPECT_EQ(bench.hold("pane"), "waiting until the agent is quiet");
  EXPECT_TRUE(eventually([&] {
    std::this_thread::sleep_for(kTick);
    bench.pass();
    return bench.message(m.id).state == "sent";
  }));
  EXPECT_EQ(agent.pastes(), 1u);
}

}  // namespace
}  // namespace zuvo::composer
