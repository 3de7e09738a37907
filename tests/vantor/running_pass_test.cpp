// Passes over a running mission with a fake host: starts stay within maxParallel, a chain blocks
// in one pass, and a mission whose tasks ended moves on.
#include <thread>

#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/running_pass.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using missions::TaskState;

// Fixture for single passes over one running mission. A pass only launches starts and integration;
// they finish in the background, so tests call `wait_for_starts` or poll the inbox before they
// check results.
struct RunningPassTest : testing::MissionRepoTest {
  std::shared_ptr<testing::FakeMissionHost> host;
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  // The copy each pass is given. It is not read again from the database, so `begin` moves its
  // state along by hand after storing Running.
  missions::Mission mission;

  // The mission's folder ends in a slash while the host gets the path without one, so a pass that
  // moves anything also shows that the slash does not make it a different folder.
  void begin(std::vector<missions::PlannedTask> plan, std::uint32_t max_parallel) {
    host = std::make_shared<testing::FakeMissionHost>(database, data, repo);
    // Tasks get their worktrees under an existing worktree mission; with none recorded, making one
    // is refused.
    auto first = worktree("setup");
    mission = {.id = "v1", .repo_root = repo.string(), .folder = repo.string() + "/", .objective = "Build it",
               .state = MissionState::Ready, .planner = "claude", .worker = "claude", .max_parallel = max_parallel,
               .max_rounds = 1, .verify_timeout_secs = 60, .worktree_mission = first.mission_id};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, mission));
    ASSERT_TRUE(missions::mission_plan_store(*locked, "v1", plan, "claude"));
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Running));
    mission.state = MissionState::Running;
  }

  // The caller must hold the engine lock for the whole pass. It is released on return, which lets
  // the background starts write to the tables. The result says whether the pass changed anything.
  Result<bool> pass() {
    auto held = engine->lock();
    return running_mission_pass(mission, engine, host);
  }

  // A task stays in `busy_tasks` until its start has ended, so an empty set means every start has
  // written its outcome. The deadline turns a stuck start into a failure instead of a hang.
  void wait_for_starts() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        // The lock is dropped before the sleep; holding it would keep the starts from clearing
        // their entries.
        auto held = engine->lock();
        if (engine->tables().busy_tasks.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "task starts did not end";
  }

  // Each entry ends in a blank, the last one too, hence the trailing blank in the expected
  // strings.
  std::string states() {
    auto locked = database->lock();
    std::string out;
    auto tasks = missions::mission_tasks(*locked, "v1").value();
    for (const auto& t : tasks) {
      out += t.key + "=" + std::string(missions::to_text(t.state)) + " ";
    }
    return out;
  }

  void set_task(const std::string& id, TaskState state) {
    auto locked = database->lock();
    ASSERT_TRUE(missions::task_set_state(*locked, id, state));
  }
};

// A place counts as taken both while a task is being started and while its agent runs. With three
// independent tasks and a limit of 2, `c` has to wait for a place.
TEST_F(RunningPassTest, StartsStayWithinMaxParallel) {
  begin({{"a", "A", "", {}, {}}, {"b", "B", "", {}, {}}, {"c", "C", "", {}, {}}}, 2);
  EXPECT_EQ(pass().value(), true);
  {
    auto held = engine->lock();
    EXPECT_EQ(engine->tables().busy_tasks, (std::set<std::string>{"v1-a", "v1-b"}));
  }
  EXPECT_EQ(pass().value(), false);  // a and b are being started: no place left
  wait_for_starts();
  // `c` is Ready without having started: readiness depends on dependencies, not on free places.
  EXPECT_EQ(states(), "a=running b=running c=ready ");
  EXPECT_EQ(host->starts.size(), 2u);
  // Still nothing to do, now because two running agents fill the places rather than two starts
  // under way.
  EXPECT_EQ(pass().value(), false);

  // The task goes through Verifying, as it would in a real run, before it is Done.
  set_task("v1-a", TaskState::Verifying);
  set_task("v1-a", TaskState::Done);
  // One of two places is free again, so `c` starts and the total comes to three.
  EXPECT_EQ(pass().value(), true);
  wait_for_starts();
  EXPECT_EQ(states(), "a=done b=running c=running ");
  EXPECT_EQ(host->starts.size(), 3u);
}

// `b` waits for `a`, and `c` for `b`. When `a` fails, the block must travel down the whole chain
// at once, or the mission would need one pass per link before it could end.
TEST_F(RunningPassTest, AChainBlocksInOnePassAndTheMissionFailsWithoutDoneWork) {
  begin({{"a", "A", "", {}, {}}, {"b", "B", "", {}, {"a"}}, {"c", "C", "", {}, {"b"}}}, 1);
  set_task("v1-a", TaskState::Ready);
  set_task("v1-a", TaskState::Failed);
  EXPECT_EQ(pass().value(), true);
  EXPECT_EQ(states(), "a=failed b=blocked c=blocked ");
  auto locked = database->lock();
  auto got = missions::mission_get(*locked, "v1").value();
  EXPECT_EQ(got.state, MissionState::Failed);
  EXPECT_EQ(got.error, "no task finished");
  std::vector<std::string> log;
  auto events = missions::mission_events_newest(*locked, "v1", 10).value();
  for (const auto& e : events) {
    // Events come newest first; inserting at the front turns them into the order in which they
    // happened.
    log.insert(log.begin(), e.kind + ": " + e.detail.value_or(""));
  }
  // The 3 that did not make it are one failed and two blocked tasks. Each blocked task names its
  // direct dependency, so `c` points to `b` and not to `a`.
  EXPECT_EQ(log, (std::vector<std::string>{"blocked: b is blocked: a did not finish",
                                           "blocked: c is blocked: b did not finish",
                                           "failed: no task finished. none of the 3 tasks got into a review branch; 3 did not"}));
  EXPECT_TRUE(host->starts.empty());
}

TEST_F(RunningPassTest, EndedTasksGoToIntegration) {
  begin({{"a", "A", "", {}, {}}}, 1);
  EXPECT_TRUE(pass().value());
  // The start must have ended before the state is set by hand, otherwise it could still be moving
  // the task to Running.
  wait_for_starts();
  set_task("v1-a", TaskState::Verifying);
  set_task("v1-a", TaskState::Done);
  EXPECT_TRUE(pass().value());
  {
    // The guard ends with the block, so the background integration can use the database during the
    // wait below.
    auto locked = database->lock();
    EXPECT_EQ(missions::mission_get(*locked, "v1").value().state, MissionState::Integrating);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::deque<EngineMessage> messages;
  // `take_all` empties the inbox, so the loop stops at the first batch that holds something and
  // keeps it for the checks.
  while (messages.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    messages = engine->inbox()->take_all();
  }
  ASSERT_EQ(messages.size(), 1u);
  const auto& integrated = std::get<Integrated>(messages[0]);
  EXPECT_EQ(integrated.mission_id, "v1");
  // The task's worktree was never collected: the integration skips it with its reason.
  ASSERT_TRUE(integrated.result) << integrated.result.error().message();
  EXPECT_TRUE(integrated.result->outcome.integrated.empty());
  EXPECT_EQ(integrated.result->outcome.skipped.size(), 1u);
}

TEST_F(RunningPassTest, NothingMovesWhileTheFolderIsNotOpen) {
  begin({{"a", "A", "", {}, {}}}, 1);
  // The host now has a different folder open than the mission's, and the pass leaves even the
  // task's state alone: `a` has no dependencies, yet it stays pending instead of becoming ready.
  host = std::make_shared<testing::FakeMissionHost>(database, data, dir / "elsewhere");
  EXPECT_EQ(pass().value(), false);
  EXPECT_EQ(states(), "a=pending ");
}

}  // namespace
}  // namespace zuvo::vantor
