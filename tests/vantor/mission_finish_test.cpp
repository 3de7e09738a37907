// The end of a mission on real git: its integration, the check of the merged result, the report
// and the end state; agents stopped; results of an earlier run dropped.
#include <thread>

#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/integration_run.hpp"
#include "vantor/mission_advance_merge.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using missions::TaskState;

// Brings a mission to the point where its tasks are over and the merge is due, then lets each test
// play the engine's part: it runs the merge, hands in the result and, where there is a check,
// hands in that result too.
struct MissionFinishTest : testing::MissionRepoTest {
  std::shared_ptr<testing::FakeMissionHost> host;
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  missions::Mission mission;

  // A fatal assertion returns only from the function it stands in, so a failure here is recorded
  // while the caller goes on.
  void must_ok(const Status& status) { ASSERT_TRUE(status) << status.error().message(); }

  // Tasks a, b, c, each with a worktree holding "<key>.txt" and a running agent. Tasks in `done`
  // end done (their work collected when in `collected`); the others fail.
  void begin(std::optional<std::string> command, std::set<std::string> done, std::set<std::string> collected) {
    host = std::make_shared<testing::FakeMissionHost>(database, data, repo);
    // Belongs to no task. It only opens the worktree mission whose id the three task worktrees
    // then join.
    auto first = worktree("setup");
    mission = {.id = "v1", .repo_root = repo.string(), .folder = repo.string(), .objective = "Build it",
               .state = MissionState::Ready, .planner = "claude", .worker = "claude", .max_parallel = 2,
               .max_rounds = 1, .verify_command = std::move(command), .verify_timeout_secs = 60,
               .worktree_mission = first.mission_id};
    {
      auto locked = database->lock();
      must_ok(missions::mission_insert(*locked, mission));
      ASSERT_TRUE(missions::mission_plan_store(
          *locked, "v1", {{"a", "A", "", {}, {}}, {"b", "B", "", {}, {}}, {"c", "C", "", {}, {}}}, "claude"));
      ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Running));
    }
    for (std::string key : {"a", "b", "c"}) {
      auto id = "v1-" + key;
      auto w = worktree(key + " task", first.mission_id);
      if (collected.contains(key)) this->collected(w, {{key + ".txt", key + "\n"}});
      // The session number is the character code of the key, so a test can look up how an agent
      // was stopped with stopped_why['a'].
      engine->tables().agents[id] = {1, static_cast<std::uint32_t>(key[0])};
      auto locked = database->lock();
      must_ok(locked->exec("UPDATE vantor_tasks SET worktree_id = '" + w.id + "' WHERE id = '" + id + "'"));
      // States are taken one step at a time, as in a real run: each task becomes ready and
      // running, then either verifying and done, or failed with a reason such as "c broke".
      std::vector<std::pair<TaskState, std::optional<std::string>>> path = {{TaskState::Ready, {}},
                                                                            {TaskState::Running, {}}};
      if (done.contains(key)) {
        path.push_back({TaskState::Verifying, {}});
        path.push_back({TaskState::Done, {}});
      } else {
        path.push_back({TaskState::Failed, key + " broke"});
      }
      for (const auto& [state, reason] : path) ASSERT_TRUE(missions::task_set_state(*locked, id, state, reason));
    }
    auto locked = database->lock();
    // The state in which a merge result is expected; the copy in the fixture is kept in step with
    // the stored one.
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Integrating));
    mission.state = MissionState::Integrating;
  }

  // Runs the merge on this thread, as run 0. Tasks and edges are read under the lock in a block of
  // their own, so the lock is released before integration_run, which is given the database itself.
  Integrated integrate() {
    std::vector<missions::MissionTask> tasks;
    std::vector<missions::MissionEdge> edges;
    {
      auto locked = database->lock();
      tasks = missions::mission_tasks(*locked, "v1").value();
      edges = missions::mission_edges(*locked, "v1").value();
    }
    return integration_run(*database, data, worktree_lock, {"v1", 0, tasks, edges, mission.worktree_mission});
  }

  // Polls because the check of the merged result posts from elsewhere at a time of its own. Only
  // the first message of a batch is returned and the rest is dropped. After 60 s it records a
  // failure and returns a TurnEnded, since a function with a return value cannot use the fatal
  // assertions.
  EngineMessage next_message() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      auto messages = engine->inbox()->take_all();
      if (!messages.empty()) return messages.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no message";
    return TurnEnded{};
  }

  missions::Mission stored() {
    auto locked = database->lock();
    return missions::mission_get(*locked, "v1").value();
  }
};

TEST_F(MissionFinishTest, MergedResultCheckedThenReported) {
  // One task for each way to end: a is done and collected, b is done but has nothing to merge, c
  // failed.
  begin("sh verify.sh", {"a", "b"}, {"a"});
  engine->tables().busy_missions.insert("v1");
  // With a verification command this call does not end the mission. It moves it to Verifying and
  // starts the check, whose result comes through the inbox and is handed on below.
  auto changed = mission_integrated(integrate(), engine, host);
  ASSERT_TRUE(changed) << changed.error().message();
  EXPECT_EQ(stored().state, MissionState::Verifying);
  auto checked = std::get<MergedChecked>(next_message());
  EXPECT_TRUE(checked.verification.passed) << checked.verification.output;
  ASSERT_TRUE(mission_merged_checked(checked, *engine, *host));

  auto ended = stored();
  // The check passed, yet the mission fails, because b and c are missing from the review branch: 2
  // of 3.
  EXPECT_EQ(ended.state, MissionState::Failed);
  EXPECT_EQ(ended.error, "2 of 3 tasks did not get into the review branch");
  ASSERT_TRUE(ended.report);
  const auto& report = *ended.report;
  auto review = "zuvo/" + *mission.worktree_mission + "/review";
  EXPECT_EQ(report.summary, "1 of 3 tasks verified and merged into " + review +
                                "; the merged result passed its verification; 2 did not");
  ASSERT_EQ(report.integrated.size(), 1u);
  EXPECT_EQ(report.integrated[0].files, std::vector<std::string>{"a.txt"});
  // Done work that could not be merged is listed apart from failed work: b here, c under `failed`
  // with its own reason as the note.
  ASSERT_EQ(report.not_integrated.size(), 1u);
  EXPECT_EQ(report.not_integrated[0].key, "b");
  ASSERT_EQ(report.failed.size(), 1u);
  EXPECT_EQ(report.failed[0].note, "c broke");
  EXPECT_FALSE(report.unverified);
  EXPECT_EQ(report.review_branch, review);
  EXPECT_TRUE(engine->tables().agents.empty());
  // All three agents are stopped, whatever became of their tasks.
  EXPECT_EQ(host->stopped.size(), 3u);
  // The agents' exits say they were stopped on purpose, not that they crashed.
  EXPECT_EQ(host->stopped_why['a'], "by the mission when its task was done");
  // Task c was never done, so its agent gets the reason for the end of the mission, unlike a's.
  EXPECT_EQ(host->stopped_why['c'], "by the mission when it ended");
  // The busy mark set at the start and the merge outcome kept for the time of the check must both
  // be gone, or they would outlast the mission.
  EXPECT_TRUE(engine->tables().busy_missions.empty());
  EXPECT_TRUE(engine->tables().merge_outcomes.empty());
}

TEST_F(MissionFinishTest, EverythingMergedWithoutACommandIsDone) {
  begin(std::nullopt, {"a", "b", "c"}, {"a", "b", "c"});
  // Without a command there is nothing to wait for: this one call writes the report and ends the
  // mission, and no message follows.
  ASSERT_TRUE(mission_integrated(integrate(), engine, host));
  auto ended = stored();
  EXPECT_EQ(ended.state, MissionState::Done);
  EXPECT_FALSE(ended.error);
  auto review = "zuvo/" + *mission.worktree_mission + "/review";
  EXPECT_EQ(ended.report->summary, "3 of 3 tasks collected (not verified) and merged into " + review);
  // Done and unverified at once: everything was merged, but no check ran, and the summary says so
  // as well.
  EXPECT_TRUE(ended.report->unverified);
  auto locked = database->lock();
  auto events = missions::mission_events_newest(*locked, "v1", 1).value();
  EXPECT_EQ(events[0].kind + ": " + *events[0].detail, "done: " + ended.report->summary);
}

TEST_F(MissionFinishTest, FailedIntegrationAndResultsOfAnEarlierRun) {
  begin("sh verify.sh", {"a"}, {"a"});
  // The engine is at run 1, as after a resume, so a result with run 0 belongs to the earlier run.
  engine->tables().runs["v1"] = 1;
  Integrated stale{"v1", 0, fail(CommandError::git("boom"))};
  // An empty value means that no mission changed. Even a failure is ignored when it is from the
  // wrong run, and the mission keeps integrating.
  EXPECT_EQ(mission_integrated(stale, engine, host).value(), std::nullopt);
  EXPECT_EQ(stored().state, MissionState::Integrating);

  // The same failure with the current run number counts: the call returns the id of the changed
  // mission, which ends as failed with the git message inside its reason.
  Integrated current{"v1", 1, fail(CommandError::git("boom"))};
  EXPECT_EQ(mission_integrated(current, engine, host).value(), std::optional<std::string>("v1"));
  EXPECT_EQ(stored().state, MissionState::Failed);
  EXPECT_EQ(stored().error, "the verified work could not be merged: git: boom");
}

}  // namespace
}  // namespace zuvo::vantor
