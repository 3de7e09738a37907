// Editing a plan that waits for approval, and planning a mission again.
#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/plan_edit.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;

// Fixture for missions that already have a plan. A test makes its own fake host, calls `mission`
// to bring `v1` into the wanted state, then reads back what the edit or replan stored.
struct PlanEditTest : testing::MissionRepoTest {
  MissionEngine engine;

  // The mission always passes through Ready, because a plan must be stored before it can wait for
  // approval; any other state is set on top of that. A failed ASSERT here ends this helper, not
  // the calling test.
  void mission(MissionState state) {
    missions::Mission m{.id = "v1", .repo_root = repo.string(), .folder = repo.string(), .objective = "o",
                        .state = MissionState::Draft, .planner = "claude", .worker = "codex", .max_parallel = 1,
                        .max_rounds = 0, .verify_timeout_secs = 60};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, m));
    ASSERT_TRUE(missions::mission_plan_store(*locked, "v1", {{"a", "A", "", {}, {}}}, "codex"));
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Ready));
    if (state != MissionState::Ready) {
      ASSERT_TRUE(missions::mission_set_state(*locked, "v1", state));
    }
  }
  // Folds success and refusal into one string, so a single comparison checks both that a call
  // failed and the exact reason the user reads.
  std::string outcome(const Status& status) { return status ? "ok" : status.error().message(); }
  // Pairs each key with its engine, which shows whether a stored plan picked up the mission's
  // worker.
  std::vector<std::string> task_keys() {
    auto locked = database->lock();
    std::vector<std::string> out;
    auto tasks = missions::mission_tasks(*locked, "v1").value();
    for (const auto& t : tasks) out.push_back(t.key + ":" + t.engine);
    return out;
  }
};

// The refusals come first, on an id with no mission. The empty plan is reported as empty rather
// than as a missing mission, so the plan is checked before the mission is looked up.
TEST_F(PlanEditTest, EditReplacesAWaitingPlan) {
  testing::FakeMissionHost host(database, data, repo);
  EXPECT_EQ(outcome(mission_set_plan(engine, host, "v9", {})), "invalid input: the plan has no tasks");
  EXPECT_EQ(outcome(mission_set_plan(engine, host, "v9", {{"x", "X", "", {}, {}}})),
            "not found: there is no VANTOR mission v9");
  mission(MissionState::Ready);
  ASSERT_EQ(outcome(mission_set_plan(engine, host, "v1", {{"x", "X", "", {}, {}}, {"y", "Y", "", {}, {"x"}}})), "ok");
  // The original task `a` is gone: an edit replaces the whole plan and merges nothing. Neither new
  // task names an engine, so both get the worker, codex.
  EXPECT_EQ(task_keys(), (std::vector<std::string>{"x:codex", "y:codex"}));
  auto locked = database->lock();
  auto events = missions::mission_events_newest(*locked, "v1", 1).value();
  EXPECT_EQ(*events[0].detail, "the plan was edited: 2 tasks");
}

TEST_F(PlanEditTest, EditAndReplanOnlyWhereAllowed) {
  testing::FakeMissionHost host(database, data, repo);
  mission(MissionState::Running);
  // Running is past approval, so both the edit and the replan are refused, each with its own
  // reason.
  EXPECT_EQ(outcome(mission_set_plan(engine, host, "v1", {{"x", "X", "", {}, {}}})),
            "the plan can be edited only while it waits for approval");
  EXPECT_EQ(outcome(mission_replan(engine, host, "v1")),
            "only a mission whose tasks never started can be planned again; start a new mission instead");
  {
    // The block gives the database guard back before `mission_replan` works on the same database.
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Cancelled, "cancelled by you"));
  }
  // Allowed although the mission once ran: its task `a` was never started, and that is what counts
  // after a cancellation.
  ASSERT_EQ(outcome(mission_replan(engine, host, "v1")), "ok");
  EXPECT_TRUE(task_keys().empty());
  auto locked = database->lock();
  auto m = missions::mission_get(*locked, "v1").value();
  EXPECT_EQ(m.state, MissionState::Planning);
  // The cancellation text must not outlive the replan, or a mission being planned would still show
  // an old reason.
  EXPECT_FALSE(m.error);
}

}  // namespace
}  // namespace zuvo::vantor
