// A task's messages with a fake host: stale ones change nothing; a check's outcome makes the task
// done, sends a correction while rounds remain, or fails it with the reason that applies.
#include <thread>

#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "memory/memory_store.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/task_advance.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using missions::TaskState;

// Builds a check result whose exit code follows `passed`: 0 for a pass, 1 for a failure. The
// reasons expected below say "exited with code 1" because of it.
verifier::Verification run(bool passed) {
  return {.started_ms = 1, .duration_ms = 1500, .exit_code = passed ? 0 : 1, .passed = passed, .output = "out\n"};
}

// Fixture that hands messages straight to the task functions instead of running passes. `begin`
// stores a mission with one task `a` in a chosen state, `agent` registers its agent, and the tests
// compare the task's row, the log and what the host was asked to send.
struct TaskAdvanceTest : testing::MissionRepoTest {
  std::shared_ptr<testing::FakeMissionHost> host;
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  std::string mid = "v1";  // each case of a table gets a mission of its own
  int cases_run = 0;

  // A task's id is its mission's id, a dash and its key, so it follows `mid` from case to case.
  std::string tid() const { return mid + "-a"; }
  // The first call gives `v2` (the counter goes to 1, plus 1), which leaves `v1` to the tests
  // without a table.
  void next_case() { mid = "v" + std::to_string(++cases_run + 1); }

  // `rounds` is the number of corrections already used up when the test begins, not the number
  // allowed.
  void begin(std::optional<std::string> command, std::uint32_t max_rounds, TaskState state = TaskState::Verifying,
             std::uint32_t rounds = 0) {
    host = std::make_shared<testing::FakeMissionHost>(database, data, repo);
    missions::Mission mission{.id = mid, .repo_root = repo.string(), .folder = repo.string(), .objective = "Build it",
                              .state = MissionState::Ready, .planner = "claude", .worker = "claude",
                              .max_parallel = 2, .max_rounds = max_rounds, .verify_command = std::move(command),
                              .verify_timeout_secs = 60};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, mission));
    ASSERT_TRUE(missions::mission_plan_store(*locked, mid, {{"a", "First", "do a", {}, {}}}, "claude"));
    ASSERT_TRUE(missions::mission_set_state(*locked, mid, MissionState::Running));
    // Walks the task through its states in order and stops at the one asked for: for Running it
    // sets Ready, then Running, and leaves the loop. `state` has to be one of these three; any
    // other value would end in Verifying.
    for (auto s : {TaskState::Ready, TaskState::Running, TaskState::Verifying}) {
      ASSERT_TRUE(missions::task_set_state(*locked, tid(), s));
      if (s == state) break;
    }
    ASSERT_TRUE(missions::task_set_rounds(*locked, tid(), rounds));
  }

  // An agent registered for the task under generation 5; `alive` when its session still runs.
  std::uint32_t agent(bool alive) {
    std::uint32_t session = 42;
    // Messages that carry a generation other than 5 count as coming from an earlier or foreign
    // agent.
    engine->tables().agents[tid()] = {5, session};
    // Being registered and being alive are separate: without this line the engine knows the agent,
    // but the host no longer runs its session.
    if (alive) host->running.insert(session);
    return session;
  }

  missions::MissionTask task() {
    auto locked = database->lock();
    return missions::task_get(*locked, tid()).value();
  }
  std::string last_event() {
    auto locked = database->lock();
    auto events = missions::mission_events_newest(*locked, mid, 1).value();
    return events.empty() ? "" : events[0].kind + ": " + events[0].detail.value_or("");
  }
};

// Covers the decision after a check. A passed or absent verification still needs collected work
// before the task is Done; a failed one leads to a correction only while rounds remain and the
// agent is alive.
TEST_F(TaskAdvanceTest, CheckOutcomes) {
  struct Case {
    std::string name;
    std::optional<std::string> command;
    std::optional<verifier::Verification> verification;
    CollectOutcome collection;
    std::uint32_t rounds, max_rounds;
    bool alive;
    TaskState state;
    std::string error;  // the task's reason, or the correction's log entry when it goes on running
  };
  const std::string cmd = "sh verify.sh";
  // With 2 corrections allowed, `rounds` 0 and 1 send corrections 1 and 2, and 2 leaves none, so
  // the task fails. With 0 allowed the reason does not mention corrections. When the agent is gone
  // its absence is the reason, although rounds remain.
  const std::vector<Case> cases = {
      {"passed and collected", cmd, run(true), Collected{}, 0, 2, true, TaskState::Done, ""},
      {"nothing to run", std::nullopt, std::nullopt, Collected{}, 0, 2, true, TaskState::Done, ""},
      {"not collected", cmd, run(true), NotAttempted{}, 0, 2, true, TaskState::Failed, "its work was not collected"},
      {"collecting failed", cmd, run(true), CommandError::git("bad object"), 0, 2, true, TaskState::Failed,
       "its work could not be collected: git: bad object"},
      {"round 0 of 2", cmd, run(false), NotAttempted{}, 0, 2, true, TaskState::Running,
       "correction: the verification of a failed (exited with code 1); correction 1 of 2 sent to its agent"},
      {"round 1 of 2", cmd, run(false), NotAttempted{}, 1, 2, true, TaskState::Running,
       "correction: the verification of a failed (exited with code 1); correction 2 of 2 sent to its agent"},
      {"rounds used up", cmd, run(false), NotAttempted{}, 2, 2, true, TaskState::Failed,
       "verification failed after 2 corrections: `sh verify.sh` exited with code 1"},
      {"agent gone", cmd, run(false), NotAttempted{}, 0, 2, false, TaskState::Failed,
       "verification failed (`sh verify.sh` exited with code 1) and its agent is no longer running"},
      {"no corrections", cmd, run(false), NotAttempted{}, 0, 0, true, TaskState::Failed,
       "verification failed: `sh verify.sh` exited with code 1"},
  };
  for (const auto& c : cases) {
    // Has to come before `begin` and `tid`, which both take the mission's id from `mid`.
    next_case();
    begin(c.command, c.max_rounds, TaskState::Verifying, c.rounds);
    auto session = agent(c.alive);
    // Marks the task as it is while a check runs; handling the result must clear the mark, or the
    // task would stay busy.
    engine->tables().busy_tasks.insert(tid());
    // The 0 is the run the check belongs to. The table has no run for this mission, and that
    // counts as run 0, so the message is current.
    auto changed = task_checked({tid(), 0, c.verification, c.collection}, *engine, *host);
    ASSERT_TRUE(changed) << c.name << ": " << changed.error().message();
    EXPECT_EQ(*changed, std::optional<std::string>(mid)) << c.name;
    EXPECT_TRUE(engine->tables().busy_tasks.empty()) << c.name;
    auto t = task();
    EXPECT_EQ(t.state, c.state) << c.name;
    // The result is stored whatever it says, so a failed task still shows the check that failed
    // it, and a task without a command shows none.
    EXPECT_EQ(t.verification, c.verification) << c.name;
    if (c.state == TaskState::Failed) {
      EXPECT_EQ(t.error, c.error) << c.name;
      EXPECT_EQ(last_event(), "failed: a failed: " + c.error) << c.name;
    } else if (c.state == TaskState::Running) {
      EXPECT_EQ(last_event(), c.error) << c.name;
      // The correction is counted as it is sent, so the next failed check starts from the higher
      // number.
      EXPECT_EQ(t.rounds, c.rounds + 1) << c.name;
      // `begin` made a new host for this case, so the one message is this case's correction.
      ASSERT_EQ(host->sent.size(), 1u) << c.name;
      EXPECT_EQ(host->sent[0].first, session);
      EXPECT_TRUE(host->sent[0].second.starts_with("[VANTOR task a] Verification failed (correction " +
                                                   std::to_string(c.rounds + 1) + " of 2)"))
          << host->sent[0].second;
    } else {
      EXPECT_TRUE(last_event().starts_with("done: a is done: ")) << c.name;
    }
  }
}

// The agent is alive and both rounds are left, so the failed send alone decides. The task fails
// instead of waiting in Running for a reply to a message that did not arrive.
TEST_F(TaskAdvanceTest, FailedCorrectionSendFailsTheTask) {
  begin("sh verify.sh", 2);
  agent(true);
  host->send_error = CommandError::terminal("no agent session 42");
  ASSERT_TRUE(task_checked({tid(), 0, run(false), NotAttempted{}}, *engine, *host));
  EXPECT_EQ(task().error,
            "verification failed (`sh verify.sh` exited with code 1) and the correction could not be sent: terminal: "
            "no agent session 42");
}

// A done task writes two notes with different weight: what the verification showed is `verified`,
// what the agent says about itself is merely a `guess`.
TEST_F(TaskAdvanceTest, DoneTaskLeavesMissionMemory) {
  begin("sh verify.sh", 2);
  {
    auto locked = database->lock();
    // The control character must not reach the memory text. The blank after `\x01` matters here: a
    // hex escape goes on for as long as hex digits follow, and the `a` of "and" is one.
    ASSERT_TRUE(missions::task_set_summary(*locked, tid(), "Wrote a.txt\x01 and tests."));
  }
  ASSERT_TRUE(task_checked({tid(), 0, run(true), Collected{}}, *engine, *host));
  auto locked = database->lock();
  // Ordering by id gives the notes in the order they were written.
  auto read = locked->prepare("SELECT kind, text FROM memory_entries WHERE scope = 'mission' AND scope_id = 'v1' ORDER BY id");
  ASSERT_TRUE(read);
  std::vector<std::string> entries;
  while (*read->step()) entries.push_back(read->column_text(0) + ": " + read->column_text(1));
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "verified: a \u00b7 First is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).",
                         "guess: a \u00b7 First, as its agent reported: Wrote a.txt and tests."}));
}

// Two separate guards against late messages: checks are matched by the mission's run, agent
// messages by the agent's generation.
TEST_F(TaskAdvanceTest, StaleMessagesChangeNothing) {
  begin("sh verify.sh", 2);
  engine->tables().runs[mid] = 2;
  engine->tables().busy_tasks.insert(tid());
  // The check is from run 1 while the mission is in run 2. The busy mark stays as well, because it
  // belongs to the current run and clearing it would let the task be picked up twice.
  EXPECT_EQ(task_checked({tid(), 1, run(true), Collected{}}, *engine, *host).value(), std::nullopt);
  EXPECT_EQ(task().state, TaskState::Verifying);
  EXPECT_TRUE(engine->tables().busy_tasks.contains(tid()));

  agent(true);
  // Generation 4 here and 6 in the next call both differ from the registered 5: a message counts
  // only on an exact match, not when it is merely newer.
  EXPECT_EQ(task_turn_ended({true, tid(), "done", 4, TurnOutcome::Failed}, engine, host).value(), std::nullopt);
  EXPECT_EQ(task_agent_exited({true, tid(), 1, 6}, *engine, *host).value(), std::nullopt);
  EXPECT_EQ(task().state, TaskState::Verifying);
  EXPECT_TRUE(engine->tables().agents.contains(tid()));
}

TEST_F(TaskAdvanceTest, TurnsAndTheEndOfTheSession) {
  struct Case {
    std::string name;
    TurnOutcome outcome;
    std::string text;
    TaskState state;
    std::string error;
  };
  // A reply is trimmed before it becomes the reason. Blanks alone leave nothing, so a general
  // reason is used; 310 times `r` is cut to 299 plus an ellipsis, 300 characters in total. An
  // interrupted turn is no failure and leaves the task Running.
  const Case cases[] = {
      {"failed without a reply", TurnOutcome::Failed, "  \n", TaskState::Failed, "its agent's turn failed"},
      {"failed with a reply", TurnOutcome::Failed, " " + std::string(310, 'r') + " ", TaskState::Failed,
       std::string(299, 'r') + "\u2026"},
      {"interrupted", TurnOutcome::Interrupted, "", TaskState::Running, ""},
  };
  for (const auto& c : cases) {
    next_case();
    begin("sh verify.sh", 2, TaskState::Running);
    agent(true);
    auto changed = task_turn_ended({true, tid(), c.text, 5, c.outcome}, engine, host);
    ASSERT_TRUE(changed) << c.name;
    // The mission counts as changed even for the interrupted turn, where the task's state stays
    // the same.
    EXPECT_EQ(*changed, std::optional<std::string>(mid)) << c.name;
    EXPECT_EQ(task().state, c.state) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(task().error, c.error) << c.name;
    }
  }

  next_case();
  begin("sh verify.sh", 2, TaskState::Running);
  agent(true);
  // The session ended while the task was still Running, so no report can follow. The task fails
  // with the exit code, and its agent entry goes.
  EXPECT_EQ(task_agent_exited({true, tid(), 3, 5}, *engine, *host).value(), std::optional<std::string>(mid));
  EXPECT_EQ(task().error, "its agent ended with exit code 3 before it reported back");
  EXPECT_FALSE(engine->tables().agents.contains(tid()));
}

// The end of a good turn does not make a task Done: it becomes Verifying, and the check runs in
// the background even without a command, because the work still has to be collected.
TEST_F(TaskAdvanceTest, FinishedTurnStartsTheCheck) {
  begin(std::nullopt, 2, TaskState::Running);
  agent(true);
  auto changed = task_turn_ended({true, tid(), "  all done  ", 5, TurnOutcome::Finished}, engine, host);
  ASSERT_TRUE(changed) << changed.error().message();
  EXPECT_EQ(task().state, TaskState::Verifying);
  EXPECT_EQ(task().summary, "all done");
  EXPECT_EQ(last_event(), "verifying: a reported back; its work is collected (no verification command)");
  // The busy mark lasts until the check's message is handled, which this test leaves undone, so it
  // is still set here.
  EXPECT_TRUE(engine->tables().busy_tasks.contains(tid()));
  std::deque<EngineMessage> messages;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The check reports through the inbox from another thread; the deadline keeps a lost message
  // from hanging the test.
  while (messages.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    messages = engine->inbox()->take_all();
  }
  ASSERT_EQ(messages.size(), 1u);
  // `std::get` throws if the message is of another type, which fails the test.
  const auto& checked = std::get<TaskChecked>(messages[0]);
  EXPECT_EQ(checked.task_id, tid());
  EXPECT_FALSE(checked.verification);
  // The task has no worktree, so nothing could be collected.
  EXPECT_TRUE(std::holds_alternative<CommandError>(checked.collection));
}

}  // namespace
}  // namespace zuvo::vantor
