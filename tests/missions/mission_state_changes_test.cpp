#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "missions/mission_state_changes.hpp"
#include "mission_test_support.hpp"

namespace zuvo::missions {
namespace {

using testing::MissionDb;
using testing::sample_mission;

constexpr MissionState kMissionStates[] = {MissionState::Draft,       MissionState::Planning, MissionState::Ready,
                                           MissionState::Running,     MissionState::Integrating,
                                           MissionState::Verifying,   MissionState::Done,     MissionState::Failed,
                                           MissionState::Cancelled};
constexpr TaskState kTaskStates[] = {TaskState::Pending, TaskState::Ready,   TaskState::Running, TaskState::Verifying,
                                     TaskState::Done,    TaskState::Blocked, TaskState::Failed,  TaskState::Cancelled};

// Rows: from, in declaration order; columns: to, in the same order. 1 = allowed.
constexpr const char* kMissionTable[] = {
    // dr pl re ru in ve do fa ca
    "0 1 1 0 0 0 0 0 1",  // draft
    "0 0 1 0 0 0 0 1 1",  // planning
    "0 1 0 1 0 0 0 0 1",  // ready
    "0 0 0 0 1 0 0 1 1",  // running
    "0 0 0 0 0 1 1 1 1",  // integrating
    "0 0 0 0 0 0 1 1 1",  // verifying
    "0 0 0 0 0 0 0 0 0",  // done
    "0 1 0 1 0 0 0 0 0",  // failed
    "0 1 0 1 0 0 0 0 0",  // cancelled
};
constexpr const char* kTaskTable[] = {
    // pe re ru ve do bl fa ca
    "0 1 0 0 0 1 0 1",  // pending
    "0 0 1 0 0 1 1 1",  // ready
    "0 0 0 1 0 0 1 1",  // running
    "0 0 1 0 1 0 1 1",  // verifying
    "0 0 0 0 0 0 0 0",  // done
    "1 0 0 0 0 0 0 1",  // blocked
    "1 0 0 0 0 0 0 0",  // failed
    "1 0 0 0 0 0 0 0",  // cancelled
};

bool allowed_in(const char* row, std::size_t to) { return row[to * 2] == '1'; }

TEST(MissionStateChanges, EveryMissionPairFollowsTheTable) {
  MissionDb db;
  for (std::size_t from = 0; from < std::size(kMissionStates); ++from) {
    for (std::size_t to = 0; to < std::size(kMissionStates); ++to) {
      const auto f = kMissionStates[from];
      const auto t = kMissionStates[to];
      SCOPED_TRACE(std::string(to_text(f)) + " -> " + std::string(to_text(t)));
      const std::string id = "vm" + std::to_string(from) + std::to_string(to);
      auto m = sample_mission(id, f);
      m.error = "earlier reason";
      db.insert(m);
      const std::string before = db.row("vantor_missions", id);
      auto changed = mission_set_state(db.connection, id, t, "because");
      EXPECT_EQ(mission_change_allowed(f, t), allowed_in(kMissionTable[from], to));
      if (allowed_in(kMissionTable[from], to)) {
        ASSERT_TRUE(changed) << changed.error().message();
        EXPECT_EQ(*changed, f);
        auto after = mission_get(db.connection, id).value();
        EXPECT_EQ(after.state, t);
        EXPECT_EQ(after.error, "because");
        EXPECT_GT(after.updated_ms, m.updated_ms);
      } else {
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error().kind(), ErrorKind::Conflict);
        EXPECT_EQ(changed.error().message(), "a mission that is " + std::string(to_text(f)) + " cannot become " +
                                                 std::string(to_text(t)));
        EXPECT_EQ(db.row("vantor_missions", id), before);
      }
    }
  }
}

TEST(MissionStateChanges, EveryTaskPairFollowsTheTable) {
  MissionDb db;
  db.insert(sample_mission("vm1"));
  std::vector<PlannedTask> plan;
  for (std::size_t i = 0; i < 64; ++i) plan.push_back(testing::planned("k" + std::to_string(i)));
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", plan, "codex"));
  db.exec("UPDATE vantor_tasks SET worktree_id = 'w', summary = 's', rounds = 2, started_ms = 7, finished_ms = 8, "
          "error = 'old', verification = '{\"startedMs\":1,\"durationMs\":2,\"timedOut\":false,\"passed\":true,\"output\":\"\"}'");
  for (std::size_t from = 0; from < std::size(kTaskStates); ++from) {
    for (std::size_t to = 0; to < std::size(kTaskStates); ++to) {
      const auto f = kTaskStates[from];
      const auto t = kTaskStates[to];
      SCOPED_TRACE(std::string(to_text(f)) + " -> " + std::string(to_text(t)));
      const std::string id = "vm1-k" + std::to_string(from * 8 + to);
      db.exec("UPDATE vantor_tasks SET state = '" + std::string(to_text(f)) + "' WHERE id = '" + id + "'");
      const std::string before = db.row("vantor_tasks", id);
      auto changed = task_set_state(db.connection, id, t);
      EXPECT_EQ(task_change_allowed(f, t), allowed_in(kTaskTable[from], to));
      if (!allowed_in(kTaskTable[from], to)) {
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error().kind(), ErrorKind::Conflict);
        EXPECT_EQ(changed.error().message(),
                  "a task that is " + std::string(to_text(f)) + " cannot become " + std::string(to_text(t)));
        EXPECT_EQ(db.row("vantor_tasks", id), before);
        continue;
      }
      ASSERT_TRUE(changed) << changed.error().message();
      EXPECT_EQ(*changed, f);
      auto task = task_get(db.connection, id).value();
      EXPECT_EQ(task.state, t);
      EXPECT_EQ(task.error, std::nullopt);  // a change without a reason clears the old one
      // What the target does to times and rounds; the work of the task always stays.
      EXPECT_EQ(task.worktree_id, "w");
      EXPECT_EQ(task.summary, "s");
      EXPECT_TRUE(task.verification);
      if (t == TaskState::Pending) {
        EXPECT_EQ(task.started_ms, std::nullopt);
        EXPECT_EQ(task.finished_ms, std::nullopt);
        EXPECT_EQ(task.rounds, 0u);
      } else if (t == TaskState::Running && f == TaskState::Ready) {
        EXPECT_EQ(task.started_ms, task.updated_ms);
        EXPECT_EQ(task.finished_ms, std::nullopt);
        EXPECT_EQ(task.rounds, 2u);
      } else if (t == TaskState::Done || t == TaskState::Blocked || t == TaskState::Failed || t == TaskState::Cancelled) {
        EXPECT_EQ(task.started_ms, 7u);
        EXPECT_EQ(task.finished_ms, task.updated_ms);
      } else {
        EXPECT_EQ(task.started_ms, 7u);
        EXPECT_EQ(task.finished_ms, 8u);
      }
    }
  }
}

TEST(MissionStateChanges, UnknownIdsAreNotFound) {
  MissionDb db;
  auto mission = mission_set_state(db.connection, "vmx", MissionState::Planning);
  ASSERT_FALSE(mission);
  EXPECT_EQ(mission.error().kind(), ErrorKind::NotFound);
  auto task = task_set_state(db.connection, "vmx-t1", TaskState::Ready);
  ASSERT_FALSE(task);
  EXPECT_EQ(task.error().message(), "not found: there is no VANTOR task vmx-t1");
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

TEST(MissionStateChanges, TaskTimesFollowARunWithACorrection) {
  MissionDb db;
  db.insert(sample_mission("vm1"));
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {testing::planned("t1")}, "codex"));
  const std::string id = "vm1-t1";
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Ready));
  pause();
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Running));
  const auto started = task_get(db.connection, id).value().started_ms;
  ASSERT_TRUE(started);
  pause();
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Verifying, "checking"));
  pause();
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Running));  // a correction round
  ASSERT_TRUE(task_set_rounds(db.connection, id, 1));
  pause();
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Verifying));
  EXPECT_EQ(task_get(db.connection, id).value().finished_ms, std::nullopt);
  pause();
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Done));
  auto done = task_get(db.connection, id).value();
  EXPECT_EQ(done.started_ms, started);
  ASSERT_TRUE(done.finished_ms);
  EXPECT_GT(*done.finished_ms, *started);
  EXPECT_EQ(done.rounds, 1u);

  // A failed task goes back to pending with its times and rounds cleared.
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {testing::planned("t1")}, "codex"));
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Ready));
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Running));
  ASSERT_TRUE(task_set_rounds(db.connection, id, 2));
  ASSERT_TRUE(task_set_state(db.connection, id, TaskState::Failed, "ended with exit code 3"));
  EXPECT_EQ(task_get(db.connection, id).value().error, "ended with exit code 3");
  ASSERT_EQ(task_set_state(db.connection, id, TaskState::Pending).value(), TaskState::Failed);
  auto reset = task_get(db.connection, id).value();
  EXPECT_EQ(reset.started_ms, std::nullopt);
  EXPECT_EQ(reset.finished_ms, std::nullopt);
  EXPECT_EQ(reset.rounds, 0u);
  EXPECT_EQ(reset.error, std::nullopt);
}

}  // namespace
}  // namespace zuvo::missions
