// KESTRIX runs end to end against the fake agent: the prompt delivered, the turn watched, the
// command run, corrections queued in front, and the ways a run fails or is cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "composer/composer_test_support.hpp"
#include "kestrix/kestrix_ops.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::kestrix {
namespace {

using composer::testing::FakeAgent;
using composer::testing::migrated_database;
using terminals::testing::eventually;
using terminals::testing::Terminals;

// Declaration order matters here: delivery and ctx are built from the members above them, and
// members are initialised in the order they are declared, so moving either one up would hand it
// objects that do not exist yet.
struct Bench {
  Terminals terminals;
  std::shared_ptr<db::Database> database = migrated_database();
  // On the heap: ThreadSanitizer forgets a mutex only when its memory is freed, so the mutexes of an
  // earlier test's bench at the same stack address would join this one's lock order.
  std::unique_ptr<composer::ComposerPanes> owned_panes = std::make_unique<composer::ComposerPanes>();
  composer::ComposerPanes& panes = *owned_panes;
  zuvo::testing::TempFolder folder;
  // Far past every stamp: quiet checks and the reply fallback pass at once.
  std::function<std::int64_t()> clock = [] { return now_ms() + 100000; };
  composer::DeliveryContext delivery{panes, *database, *terminals.registry, clock};
  // The lambda runs a round's body on the calling thread, so by default the command has already
  // finished when the pass that started it returns. Tests that need to act while a command is
  // pending replace ctx.start_round with their own.
  KestrixContext ctx{std::make_shared<KestrixRuns>(), database, terminals.registry, clock,
                     [](std::function<void()> body) { body(); }};

  // The target must already be bound to a live terminal, otherwise the start is refused. The
  // bench's temporary folder is passed as the only folder.
  Result<Started> start(const std::string& target, KestrixConfig config, std::string task = "do the work") {
    return kestrix_start(ctx, panes, {target, std::move(task), std::move(config), std::vector{folder.path()}});
  }
  // Dereferences the lookup without a check, so the target must already have a run. The result is
  // a copy: later passes do not change what a test holds, and the test has to ask again to see
  // progress.
  KestrixRun run(const std::string& target) { return *kestrix_run_of(*ctx.runs, target); }
  // Holds the database lock for this one lookup and releases it on return, so it can be called
  // between passes that need the database themselves.
  composer::ComposerMessage message(std::int64_t id) {
    auto db = database->lock();
    return composer::message_by_id(*db, id).value();
  }
  // Ticks until the run leaves working and verifying, or `done` holds.
  bool tick_until(const std::string& target, const std::function<bool(const KestrixRun&)>& done) {
    return eventually(
        [&] {
          // Delivery runs before the KESTRIX pass, so one tick can both move the awaited message
          // on and let the run react to it.
          composer::composer_pass(delivery);
          kestrix_pass(ctx);
          // The predicate sees a run only between ticks. With rounds run inline, Verifying begins
          // and ends inside a single kestrix_pass, so waiting for that phase works only with a
          // start_round that defers the body.
          return done(run(target));
        },
        std::chrono::seconds(30));
  }
};

// The file `count` carries the state between runs of the command: it becomes 1, then 2, then 3,
// and only the third run exits with 0. That gives three verifications but two corrections, so the
// run ends in round 2 of the 3 allowed.
TEST(KestrixFlow, FailsTwiceThenPassesWithTwoCorrections) {
  Bench bench;
  FakeAgent agent(bench.terminals, {"--busy", "0.1"});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  // Fails on its first two runs, passes on the third; the failures are coloured.
  KestrixConfig config{"n=$(cat count 2>/dev/null || echo 0); n=$((n+1)); echo $n > count; "
                       "[ $n -ge 3 ] || { printf '\\033[31mFAIL %s\\033[0m\\n' $n; exit 1; }",
                       3, 30, Focus::General};
  auto started = bench.start("pane", config);
  ASSERT_TRUE(started) << started.error().message();
  // Starting only queues the prompt. The run is already Working, with `awaiting` naming the queued
  // message, before any pass has delivered it.
  EXPECT_EQ(started->run.phase, Phase::Working);
  auto prompt = bench.message(*started->run.awaiting);
  EXPECT_EQ(prompt.text, procedure_prompt(config, "do the work"));
  ASSERT_TRUE(bench.tick_until("pane", [](const auto& run) { return !phase_active(run.phase); }));
  auto run = bench.run("pane");
  EXPECT_EQ(run.phase, Phase::Passed);
  EXPECT_EQ(run.round, 2u);
  EXPECT_FALSE(run.note);
  ASSERT_EQ(run.verifications.size(), 3u);
  // The stored output keeps its colour codes. They are removed only when the correction text is
  // built, which the check for the fenced text further down relies on.
  EXPECT_EQ(run.verifications[0].output, "\x1b[31mFAIL 1\x1b[0m\n");
  EXPECT_TRUE(run.verifications[2].passed);
  auto submitted = agent.submitted();
  ASSERT_EQ(submitted.size(), 3u);
  // The fake puts a short paste's lines on one input line.
  auto one_line = [](std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  // Entry 0 is the procedure prompt, so correction n is at index n and quotes verification n - 1.
  EXPECT_EQ(submitted[1], one_line(correction_text(config, 1, run.verifications[0])));
  EXPECT_EQ(submitted[2], one_line(correction_text(config, 2, run.verifications[1])));
  // The fenced block "```\nFAIL 1\n```" turns into this once its line feeds have become spaces,
  // and it matches only if the escape sequences around FAIL 1 are gone.
  EXPECT_NE(submitted[1].find("``` FAIL 1 ```"), std::string::npos) << submitted[1];
  EXPECT_TRUE(submitted[2].starts_with("[KESTRIX] Verification failed (correction round 2 of 3): `n=$(cat count"));
}

TEST(KestrixFlow, CorrectionGoesInFrontOfTheQueue) {
  Bench bench;
  FakeAgent agent(bench.terminals, {});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  // The second number of the config is the round limit; 0 still runs the command once but allows
  // no correction.
  ASSERT_TRUE(bench.start("pane", {"exit 1", 0, 10, Focus::General}));
  // No round left: the first failure ends the run, nothing is queued.
  ASSERT_TRUE(bench.tick_until("pane", [](const auto& run) { return !phase_active(run.phase); }));
  EXPECT_EQ(bench.run("pane").note, "verification still fails after 0 correction rounds");

  std::function<void()> held;
  // Keeps the round's body instead of running it, so the run stays in Verifying until the test
  // calls held().
  bench.ctx.start_round = [&](std::function<void()> body) { held = std::move(body); };
  // A second start in the same pane is accepted because the first run has ended; an active one
  // would refuse it.
  ASSERT_TRUE(bench.start("pane", {"exit 1", 1, 10, Focus::General}));
  ASSERT_TRUE(bench.tick_until("pane", [](const auto& run) { return run.phase == Phase::Verifying; }));
  // The user queues a message while the command runs: the correction still goes first.
  auto later = [&] {
    // The lambda's scope releases this lock before held() runs, which has to queue the correction
    // in the same database.
    auto db = bench.database->lock();
    return composer::queue_message(*db, "pane", "user's later message", false).value();
  }();
  // Runs the failing command on this thread. When it returns, the correction is queued and the run
  // is back in Working.
  held();
  auto run = bench.run("pane");
  EXPECT_EQ(run.phase, Phase::Working);
  ASSERT_EQ(run.round, 1u);
  auto db = bench.database->lock();
  auto pending = composer::pending_messages(*db, "pane").value();
  ASSERT_EQ(pending.size(), 2u);
  // `awaiting` has moved from the prompt to the correction, which stands first although it was
  // queued after the user's message. No pass runs after held(), so both are still pending.
  EXPECT_EQ(pending[0].id, *run.awaiting);
  EXPECT_EQ(pending[1].id, later.id);
}

TEST(KestrixFlow, ARoundsOutcomeIsAnnouncedByTheNextPass) {
  Bench bench;
  FakeAgent agent(bench.terminals, {});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  std::function<void()> held;
  bench.ctx.start_round = [&](std::function<void()> body) { held = std::move(body); };
  ASSERT_TRUE(bench.start("pane", {"true", 0, 10, Focus::General}));
  ASSERT_TRUE(bench.tick_until("pane", [](const auto& run) { return run.phase == Phase::Verifying; }));
  // The ticks above have already reported the change to Verifying, and a command that is still
  // running is no news, so this pass returns no pane.
  EXPECT_TRUE(kestrix_pass(bench.ctx).empty());
  // The command ends on the round's thread, after the pass that started it told the page.
  held();
  EXPECT_EQ(bench.run("pane").phase, Phase::Passed);
  // The outcome was set outside any pass, so the next one has to report the pane, and exactly
  // once: the pass after it returns nothing.
  EXPECT_EQ(kestrix_pass(bench.ctx), std::vector<std::string>{"pane"});
  EXPECT_TRUE(kestrix_pass(bench.ctx).empty());
}

TEST(KestrixFlow, RunsThatFail) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    // Runs after the start and before the first full tick, so each case sets up its failure while
    // the run is still waiting for its prompt.
    std::function<void(Bench&, FakeAgent&, const KestrixRun&)> act;
    std::string note;
  };
  const Case cases[] = {
      {"prompt cancelled", {},
       [](Bench& b, FakeAgent&, const KestrixRun& run) {
         // No pass has run yet, so the prompt is still in the queue and can be cancelled.
         auto db = b.database->lock();
         ASSERT_TRUE(composer::cancel_message(*db, *run.awaiting));
       },
       "the KESTRIX message was cancelled"},
      {"prompt typed, Enter not taken", {"--dialog-on-paste"}, [](Bench&, FakeAgent&, const KestrixRun&) {}, ""},
      {"agent stopped after the prompt", {"--busy", "0.1"},
       [](Bench& b, FakeAgent& agent, const KestrixRun& run) {
         // The prompt has to be sent before the agent is stopped, or the case would test a failed
         // delivery instead. Only the composer pass runs here, so KESTRIX does not look at the run
         // until the agent is gone.
         ASSERT_TRUE(eventually([&] {
           composer::composer_pass(b.delivery);
           return b.message(*run.awaiting).state == "sent";
         }));
         // Byte 3 is what a terminal sends for Ctrl-C. The wait that follows makes sure the
         // session is seen as ended before the ticks begin.
         ASSERT_TRUE(terminals::terminal_write_bytes(*b.terminals.registry, agent.id, "\x03"));
         ASSERT_TRUE(eventually([&] { return !(*terminals::terminal_get(*b.terminals.registry, agent.id))->info_copy().running; }));
       },
       "the agent stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    FakeAgent agent(bench.terminals, c.flags);
    ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
    // The command would succeed, so a verification run by mistake would end the run as Passed and
    // show up in the checks below.
    auto started = bench.start("pane", {"true", 1, 10, Focus::General});
    ASSERT_TRUE(started);
    c.act(bench, agent, started->run);
    ASSERT_TRUE(bench.tick_until("pane", [](const auto& run) { return !phase_active(run.phase); }));
    auto run = bench.run("pane");
    EXPECT_EQ(run.phase, Phase::Failed);
    EXPECT_TRUE(run.verifications.empty());
    EXPECT_TRUE(run.ended_ms);
    if (c.note.empty()) {
      // Work the agent never received is not verified: the message's own error ends the run.
      auto failed = bench.message(*started->run.awaiting);
      EXPECT_EQ(failed.state, "failed");
      EXPECT_EQ(run.note, failed.last_error);
    } else {
      EXPECT_EQ(run.note, c.note);
    }
  }
}

TEST(KestrixFlow, CancelKillsTheVerificationAndDiscardsItsOutcome) {
  Bench bench;
  std::thread round;
  // A real thread is needed here: the command must block somewhere else while the test cancels it.
  bench.ctx.start_round = [&](std::function<void()> body) { round = std::thread(std::move(body)); };
  FakeAgent agent(bench.terminals, {"--busy", "0.1"});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  auto pids = bench.folder / "pid";
  // `$$` is the shell's own process number; the file's existence shows that the command has really
  // started.
  ASSERT_TRUE(bench.start("pane", {"echo $$ > " + pids.string() + "; sleep 30", 2, 60, Focus::General}));
  ASSERT_TRUE(bench.tick_until("pane", [](const auto& run) { return run.phase == Phase::Verifying; }));
  // Verifying alone does not show that there is a process to kill. Waiting for both the entry's
  // verification and the pid file makes the cancel hit a running command.
  ASSERT_TRUE(eventually([&] {
    // The round's thread works on the same entries, so they are read under the mutex of the runs.
    std::lock_guard lock(bench.ctx.runs->mutex);
    return bench.ctx.runs->entries["pane"].verification.has_value() && std::filesystem::exists(pids);
  }));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(kestrix_cancel(bench.ctx, "pane"));
  // Joining before the run is read means the round can no longer write an outcome after the
  // checks.
  round.join();
  // The command sleeps for 30 s and its timeout is 60 s, so ending within 10 s is possible only if
  // the cancel killed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  auto run = bench.run("pane");
  EXPECT_EQ(run.phase, Phase::Cancelled);
  EXPECT_EQ(run.note, "cancelled");
  EXPECT_TRUE(run.verifications.empty());
  // A cancel of a finished run changes nothing; an unknown pane has no run.
  ASSERT_TRUE(kestrix_cancel(bench.ctx, "pane"));
  EXPECT_EQ(bench.run("pane").phase, Phase::Cancelled);
  EXPECT_EQ(kestrix_cancel(bench.ctx, "other").error().message(), "not found: no KESTRIX run in this pane");
}

TEST(KestrixFlow, CancelWhileThePromptWaits) {
  Bench bench;
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", 4242));
  FakeAgent agent(bench.terminals, {});
  // Binding the pane again replaces the earlier session number; the start below succeeds only
  // because the live agent's binding counts.
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  {
    // The block releases the lock before the start, which queues its prompt in the same database.
    auto db = bench.database->lock();
    ASSERT_TRUE(composer::set_target_paused(*db, "pane", true));
  }
  auto started = bench.start("pane", {"true", 1, 10, Focus::General});
  ASSERT_TRUE(started);
  ASSERT_TRUE(kestrix_cancel(bench.ctx, "pane"));
  EXPECT_EQ(bench.message(*started->run.awaiting).state, "cancelled");
  // The run keeps the number of its cancelled message, so the message can still be looked up
  // afterwards.
  EXPECT_EQ(bench.run("pane").awaiting, started->run.awaiting);
}

TEST(KestrixFlow, StartRefusals) {
  Bench bench;
  FakeAgent agent(bench.terminals, {});
  ASSERT_TRUE(bench.panes.bind(*bench.database, "pane", agent.id));
  // This pane is bound, but to a session number that no terminal has, which gives a different
  // error from a pane without a binding.
  ASSERT_TRUE(bench.panes.bind(*bench.database, "gone", 999));
  {
    auto db = bench.database->lock();
    ASSERT_TRUE(composer::set_target_paused(*db, "pane", true));
  }
  KestrixConfig good{"true", 1, 10, Focus::General};
  struct Case {
    std::string target;
    KestrixConfig config;
    std::string task;
    std::string error;
  };
  // The first three rows fail on the target. The "pane" rows have a live agent behind them, so
  // their errors come from the config or the text.
  const Case cases[] = {
      {"bad target", good, "t", "invalid input: not a composer target: \"bad target\""},
      {"unbound", good, "t", "invalid input: no running agent in this pane"},
      {"gone", good, "t", "terminal: no terminal session 999"},
      {"pane", {"true", 6, 10, Focus::General}, "t", "invalid input: at most 5 correction rounds"},
      {"pane", {"a\tb", 1, 10, Focus::General}, "t",
       "invalid input: the verification command must be one line of at most 500 characters"},
      {"pane", good, " \n ", "invalid input: the message is empty"},
      // The task fits, the prompt around it does not.
      {"pane", good, std::string(11900, 'x'), "invalid input: the message is longer than 12000 characters"},
  };
  for (const auto& c : cases) {
    auto out = bench.start(c.target, c.config, c.task);
    ASSERT_FALSE(out) << c.target;
    EXPECT_EQ(out.error().message(), c.error);
  }
  {
    // None of the refused starts may leave anything behind, neither a queued prompt nor a run.
    auto db = bench.database->lock();
    EXPECT_TRUE(composer::pending_messages(*db, "pane")->empty());
  }
  EXPECT_FALSE(kestrix_run_of(*bench.ctx.runs, "pane"));
  auto first = bench.start("pane", good, "  line one\r\nline two\n\n");
  ASSERT_TRUE(first);
  // Outer blanks and line feeds are trimmed and "\r\n" becomes "\n", while the line break inside
  // the task stays.
  EXPECT_EQ(first->run.task, "line one\nline two");
  auto again = bench.start("pane", good);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "an KESTRIX run is already active in this pane");
  auto db = bench.database->lock();
  // Only the first accepted start queued a prompt; the refused second one added nothing.
  EXPECT_EQ(composer::pending_messages(*db, "pane")->size(), 1u);
}

}  // namespace
}  // namespace zuvo::kestrix
