// Approving, cancelling and resuming missions with a fake host and a real repository.
#include <thread>

#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/mission_control.hpp"
#include "vantor/verify_runs.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using missions::TaskState;

// Each test gets its own engine, and a host made in SetUp once the base fixture has its database
// and repository. The helpers read the database anew on every call, so a test sees what the engine
// really stored.
struct MissionControlTest : testing::MissionRepoTest {
  std::shared_ptr<testing::FakeMissionHost> host;
  MissionEngine engine;

  void SetUp() override {
    MissionRepoTest::SetUp();
    host = std::make_shared<testing::FakeMissionHost>(database, data, repo);
  }

  // A mission whose plan (a, b after a) waits for approval.
  void ready_mission() {
    // Inserted as a draft, then given its plan, and only then set to Ready, so the state that
    // waits for approval is reached with the tasks already in place.
    missions::Mission mission{.id = "v1", .repo_root = repo.string(), .folder = repo.string(), .objective = "Build it",
                              .state = MissionState::Draft, .planner = "claude", .worker = "claude",
                              .max_parallel = 2, .max_rounds = 1, .verify_timeout_secs = 60};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, mission));
    ASSERT_TRUE(missions::mission_plan_store(*locked, "v1", {{"a", "A", "", {}, {}}, {"b", "B", "", {}, {"a"}}},
                                             "claude"));
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Ready));
  }

  missions::Mission stored() {
    auto locked = database->lock();
    return missions::mission_get(*locked, "v1").value();
  }
  std::vector<missions::MissionTask> tasks() {
    auto locked = database->lock();
    return missions::mission_tasks(*locked, "v1").value();
  }
  // Turns a status into text, so that one comparison covers success ("ok") and the exact refusal.
  std::string error_of(const Status& status) { return status ? "ok" : status.error().message(); }
};

TEST_F(MissionControlTest, ApprovalNeedsAWaitingPlanItsFolderAndACleanCheckout) {
  EXPECT_EQ(error_of(mission_approve(engine, *host, "v9", false)), "not found: there is no VANTOR mission v9");
  ready_mission();
  // Same database, but a host whose open folder is not the mission's.
  auto elsewhere = std::make_shared<testing::FakeMissionHost>(database, data, dir / "other");
  EXPECT_EQ(error_of(mission_approve(engine, *elsewhere, "v1", false)), "open the mission's folder first");
  // A single new file that git does not track is enough to count as an uncommitted change.
  testing::put(repo / "dirty.txt", "x\n");
  EXPECT_TRUE(error_of(mission_approve(engine, *host, "v1", false)).starts_with("Your checkout has 1 uncommitted change."));
  // The refusal came before anything was set up: no worktree mission was stored, and the same plan
  // can be approved below with the flag that accepts uncommitted changes.
  EXPECT_FALSE(stored().worktree_mission);
  EXPECT_EQ(error_of(mission_approve(engine, *host, "v1", true)), "ok");
  auto approved = stored();
  EXPECT_EQ(approved.state, MissionState::Running);
  ASSERT_TRUE(approved.worktree_mission);
  EXPECT_EQ(error_of(mission_approve(engine, *host, "v1", true)),
            "only a plan that waits for approval can start (the mission is running)");
}

TEST_F(MissionControlTest, CancelStopsEveryAgentAndCheckWithoutHoldingTheEngine) {
  ready_mission();
  ASSERT_EQ(error_of(mission_approve(engine, *host, "v1", false)), "ok");
  {
    // Task a is taken step by step to Verifying while b stays pending, so the cancel meets one
    // task at work and one that never started.
    auto locked = database->lock();
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Ready));
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Running));
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Verifying));
  }
  // The second number is the session: 7 for the agent and 6 for the planner, the two the host
  // lists as running and has to be told to stop.
  engine.tables().agents["v1-a"] = {3, 7};
  engine.tables().planners["v1"] = {2, 6};
  host->running = {6, 7};
  auto pids = dir / "pids";
  std::optional<verifier::Verification> check;
  // The check blocks until its command ends, so it runs on a thread of its own while the test
  // cancels from this one.
  std::thread verifying([&] {
    // The shell puts one sleep in the background, writes its pid to the file and waits in a second
    // sleep. That makes a grandchild that would outlive the shell if only the shell were killed.
    // The command needs 60 s and its limit is 120 s, so an early end can only come from the
    // cancel.
    check = verify_command_run(repo, "sleep 60 & echo $! > " + pids.string() + "; sleep 60", 120, "v1-a",
                               engine.verify_processes(), [] { return true; });
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits until the check is registered with the engine and the shell has got as far as the pid
  // file. A cancel before that would have no process to stop, or no grandchild to look for
  // afterwards.
  while ((engine.verify_processes().keys().empty() || !std::filesystem::exists(pids)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(mission_cancel(engine, *host, "v1")), "ok");
  verifying.join();
  // Far below the 60 s of the command, which shows that the cancel ended the check and that it did
  // not run out by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->passed);
  auto grandchild = static_cast<pid_t>(std::stol(testing::slurp(pids)));
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // A killed process stays listed as a zombie (state Z) until its parent collects it, so a zombie
  // counts as gone.
  auto alive = [&] {
    auto info = platform::read_process(grandchild);
    return info && info->state != 'Z';
  };
  while (alive() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(alive());
  EXPECT_EQ(host->stopped, (std::vector<std::uint32_t>{6, 7}));
  EXPECT_TRUE(engine.tables().agents.empty());
  EXPECT_TRUE(engine.tables().planners.empty());
  auto cancelled = stored();
  EXPECT_EQ(cancelled.state, MissionState::Cancelled);
  EXPECT_EQ(cancelled.error, "cancelled by you");
  // Both tasks end cancelled with the same reason, including b, which never ran.
  for (const auto& t : tasks()) {
    EXPECT_EQ(t.state, TaskState::Cancelled);
    EXPECT_EQ(t.error, "cancelled with the mission");
  }
  EXPECT_EQ(error_of(mission_cancel(engine, *host, "v1")), "the mission is already cancelled");
}

TEST_F(MissionControlTest, ResumeStartsANewRunFromTheUnfinishedTasks) {
  ready_mission();
  ASSERT_EQ(error_of(mission_approve(engine, *host, "v1", false)), "ok");
  // Made inside the worktree mission that the approval created, so that a has an attempt with a
  // worktree behind it before it fails.
  auto w = worktree("a A", *stored().worktree_mission);
  {
    auto locked = database->lock();
    ASSERT_TRUE(locked->exec("UPDATE vantor_tasks SET worktree_id = '" + w.id + "' WHERE id = 'v1-a'"));
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Ready));
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Failed, "tests failed."));
  }
  // A mark left over from the old run. If the resume kept it, b would still count as busy in the
  // new run.
  engine.tables().busy_tasks = {"v1-b"};
  EXPECT_EQ(error_of(mission_resume(engine, *host, "v1")),
            "only a cancelled or failed mission can be resumed (it is running)");
  // A running mission cannot be resumed, so it is cancelled first. Task a had already failed and
  // keeps its own reason through the cancel, which the retry note below depends on.
  ASSERT_EQ(error_of(mission_cancel(engine, *host, "v1")), "ok");
  ASSERT_EQ(error_of(mission_resume(engine, *host, "v1")), "ok");
  EXPECT_EQ(stored().state, MissionState::Running);
  EXPECT_FALSE(stored().error);
  for (const auto& t : tasks()) EXPECT_EQ(t.state, TaskState::Pending) << t.key;
  // Only a gets a note, since b made no attempt. The full stop of "tests failed." is dropped
  // before the reason goes into the brackets.
  EXPECT_EQ(engine.tables().retry_notes, (std::map<std::string, std::string>{
                                          {"v1-a", "the previous attempt ended (tests failed)."}}));
  // The run number goes from 0 to 1, so results that still carry run 0 can be recognised as old.
  EXPECT_EQ(engine.tables().run_of("v1"), 1u);
  EXPECT_TRUE(engine.tables().busy_tasks.empty());
}

TEST_F(MissionControlTest, APlanNobodyApprovedWaitsForApprovalAgain) {
  ready_mission();
  ASSERT_EQ(error_of(mission_cancel(engine, *host, "v1")), "ok");
  ASSERT_EQ(error_of(mission_resume(engine, *host, "v1")), "ok");
  // No worktree mission was stored because the plan was never approved. The resume therefore goes
  // back to Ready and not to Running, and cancelling is no way around the approval.
  EXPECT_EQ(stored().state, MissionState::Ready);
  EXPECT_FALSE(stored().worktree_mission);
  for (const auto& t : tasks()) EXPECT_EQ(t.state, TaskState::Pending) << t.key;
  auto locked = database->lock();
  auto events = missions::mission_events_newest(*locked, "v1", 1).value();
  EXPECT_EQ(*events[0].detail, "the plan waits for your approval again");
}

}  // namespace
}  // namespace zuvo::vantor
