/*
 * Stores, replaces and clears plans in a fresh migrated database and reads the rows back, then
 * does the same for the event log. A plan becomes task rows plus edge rows, both under ids of the
 * form mission-key, so two missions can use the same keys. Tests set states and task fields by
 * direct SQL where the store functions would refuse or offer no way. After a refusal they compare
 * with what was read before, to show that nothing changed.
 */
#include <gtest/gtest.h>

#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/plan_store.hpp"
#include "mission_test_support.hpp"

namespace zuvo::missions {
namespace {

using testing::MissionDb;
using testing::planned;
using testing::sample_mission;

TEST(PlanStore, StoresFreshPendingTasksAndEdgesInPlanOrder) {
  MissionDb db;
  db.insert(sample_mission("vm1", MissionState::Ready));
  // t4 depends on t9, which is no task of this plan. The store accepts that, so refusing unknown
  // keys is the work of the plan checks, which have to run before it.
  auto tasks = mission_plan_store(db.connection, "vm1",
                                  {planned("t1"), planned("t2"), planned("t3", {"t2", "t1"}), planned("t4", {"t3", "t9"})},
                                  "claude");
  ASSERT_TRUE(tasks) << tasks.error().message();
  ASSERT_EQ(tasks->size(), 4u);
  auto stored = mission_tasks(db.connection, "vm1").value();
  EXPECT_EQ(stored, *tasks);
  for (std::uint32_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].position, i);
    EXPECT_EQ(stored[i].id, "vm1-t" + std::to_string(i + 1));
    EXPECT_EQ(stored[i].state, TaskState::Pending);
    EXPECT_EQ(stored[i].engine, "claude");
  }
  // The scope list is kept in one column as JSON text.
  EXPECT_EQ(db.texts("SELECT scope FROM vantor_tasks WHERE id = 'vm1-t1'"), std::vector<std::string>{"[\"src/t1\"]"});
  // By the dependent task's place, then by its list; an unknown key is stored all the same.
  EXPECT_EQ(mission_edges(db.connection, "vm1").value(),
            (std::vector<MissionEdge>{{"vm1-t2", "vm1-t3"}, {"vm1-t1", "vm1-t3"}, {"vm1-t3", "vm1-t4"}, {"vm1-t9", "vm1-t4"}}));
  // Reading back is the reverse of storing: edges are turned into keys again, without the
  // mission's prefix and in the order in which the dependencies were listed, so t2 stays before
  // t1.
  auto plan = plan_from_tasks(stored, mission_edges(db.connection, "vm1").value());
  EXPECT_EQ(plan[2].depends_on, (std::vector<std::string>{"t2", "t1"}));
  EXPECT_EQ(plan[3].depends_on, (std::vector<std::string>{"t3", "t9"}));
  // Comparing whole tasks shows that title, detail and scope survive the round trip as well.
  EXPECT_EQ(plan[0], planned("t1"));
}

TEST(PlanStore, ASecondPlanReplacesTheFirstAndStartsItsTasksAfresh) {
  MissionDb db;
  db.insert(sample_mission("vm1", MissionState::Planning));
  db.insert(sample_mission("vm2", MissionState::Planning));
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {planned("t1"), planned("t2", {"t1"})}, "codex"));
  // The second mission has the same keys and the same edge, so a delete that forgot to filter by
  // mission would show up below.
  ASSERT_TRUE(mission_plan_store(db.connection, "vm2", {planned("t1"), planned("t2", {"t1"})}, "codex"));
  // Fills the fields that a run leaves behind. The next plan uses t2 again and so gets the same
  // row id, vm1-t2; if the old row were kept or updated in part, rounds would still be 2 and the
  // summary 's'.
  db.exec("UPDATE vantor_tasks SET rounds = 2, worktree_id = 'w', conversation_id = 'c', summary = 's', error = 'e', "
          "started_ms = 1, finished_ms = 2 WHERE mission_id = 'vm1'");
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {planned("t2"), planned("t5", {"t2"})}, "codex"));
  auto tasks = mission_tasks(db.connection, "vm1").value();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].id, "vm1-t2");
  EXPECT_EQ(tasks[0].rounds, 0u);
  EXPECT_EQ(tasks[0].worktree_id, std::nullopt);
  EXPECT_EQ(tasks[0].conversation_id, std::nullopt);
  EXPECT_EQ(tasks[0].summary, std::nullopt);
  EXPECT_EQ(tasks[0].error, std::nullopt);
  EXPECT_EQ(tasks[0].started_ms, std::nullopt);
  // The old edge from t1 to t2 has to go as well, although t2 is still a key of the new plan.
  EXPECT_EQ(mission_edges(db.connection, "vm1").value(), (std::vector<MissionEdge>{{"vm1-t2", "vm1-t5"}}));
  // The other mission's plan is untouched.
  EXPECT_EQ(mission_tasks(db.connection, "vm2").value().size(), 2u);
  EXPECT_EQ(mission_edges(db.connection, "vm2").value().size(), 1u);
  // An empty plan clears everything.
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {}, "codex"));
  EXPECT_TRUE(mission_tasks(db.connection, "vm1").value().empty());
  EXPECT_TRUE(mission_edges(db.connection, "vm1").value().empty());
}

TEST(PlanStore, AFailedReplacementRollsBackToThePreviousPlan) {
  struct Case {
    const char* name;
    std::vector<PlannedTask> plan;
  };
  // Both plans repeat something that may be stored once, and the refusal comes from the database,
  // as the error kind Db shows. The old plan must come back although its replacement had already
  // begun.
  const Case cases[] = {
      {"two tasks with one key", {planned("a"), planned("b"), planned("a")}},
      {"one dependency listed twice", {planned("a"), planned("b", {"a", "a"})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MissionDb db;
    db.insert(sample_mission("vm1", MissionState::Ready));
    ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {planned("t1"), planned("t2", {"t1"})}, "codex"));
    // Puts a known value in updated_ms, so that a refused store which still touched the mission
    // row would be noticed.
    db.exec("UPDATE vantor_missions SET updated_ms = 5");
    const auto tasks = db.texts("SELECT " + std::string(kTaskColumns) + " FROM vantor_tasks ORDER BY id");
    const auto mission_row = db.row("vantor_missions", "vm1");
    auto stored = mission_plan_store(db.connection, "vm1", c.plan, "codex");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind(), ErrorKind::Db);
    // A transaction left open would make the next BEGIN on this connection fail, so the error path
    // has to end it too.
    EXPECT_FALSE(db.connection.in_transaction());
    EXPECT_EQ(db.texts("SELECT " + std::string(kTaskColumns) + " FROM vantor_tasks ORDER BY id"), tasks);
    EXPECT_EQ(mission_edges(db.connection, "vm1").value(), (std::vector<MissionEdge>{{"vm1-t1", "vm1-t2"}}));
    EXPECT_EQ(db.row("vantor_missions", "vm1"), mission_row);
  }
}

TEST(PlanStore, OnlyBeforeTheMissionRuns) {
  for (auto state : {MissionState::Draft, MissionState::Planning, MissionState::Ready, MissionState::Running,
                     MissionState::Integrating, MissionState::Verifying, MissionState::Done, MissionState::Failed,
                     MissionState::Cancelled}) {
    SCOPED_TRACE(std::string(to_text(state)));
    MissionDb db;
    // Each round starts as a draft because storing the first plan needs a state that allows it.
    // The state under test is then written by SQL, past the rules for state changes.
    db.insert(sample_mission("vm1", MissionState::Draft));
    ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {planned("t1")}, "codex"));
    db.exec("UPDATE vantor_missions SET state = '" + std::string(to_text(state)) + "'");
    auto stored = mission_plan_store(db.connection, "vm1", {planned("t7")}, "codex");
    const bool before_running = state == MissionState::Draft || state == MissionState::Planning || state == MissionState::Ready;
    EXPECT_EQ(static_cast<bool>(stored), before_running);
    if (!before_running) {
      EXPECT_EQ(stored.error().message(), "the plan can only change before the mission runs");
      // The refused plan held t7, so finding t1 shows that the old plan was not deleted before the
      // state was checked.
      EXPECT_EQ(mission_tasks(db.connection, "vm1").value().at(0).key, "t1");
    }
  }
  // A new database without any mission: an unknown id is reported as not found, not as a mission
  // in the wrong state.
  MissionDb db;
  auto missing = mission_plan_store(db.connection, "vmx", {planned("t1")}, "codex");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "not found: there is no VANTOR mission vmx");
}

TEST(PlanStore, ClearingRefusesAPlanWhoseTasksRan) {
  MissionDb db;
  db.insert(sample_mission("vm1", MissionState::Ready));
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {planned("t1"), planned("t2", {"t1"})}, "codex"));
  // Clearing has a different rule from storing. A cancelled mission takes no new plan, but its
  // plan can be cleared as long as its tasks show no trace of a run.
  db.exec("UPDATE vantor_missions SET state = 'cancelled'");
  // A worktree on one of two tasks is enough to refuse the whole clear; once it is NULL again, the
  // same call succeeds.
  db.exec("UPDATE vantor_tasks SET worktree_id = 'w1' WHERE id = 'vm1-t2'");
  auto refused = mission_plan_clear(db.connection, "vm1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "tasks of this mission have run; its plan stays");
  EXPECT_EQ(mission_tasks(db.connection, "vm1").value().size(), 2u);
  db.exec("UPDATE vantor_tasks SET worktree_id = NULL");
  ASSERT_TRUE(mission_plan_clear(db.connection, "vm1"));
  EXPECT_TRUE(mission_tasks(db.connection, "vm1").value().empty());
  EXPECT_TRUE(mission_edges(db.connection, "vm1").value().empty());
}

TEST(MissionLog, KeepsTheNewest500RowsOfEachMission) {
  MissionDb db;
  // This is the oldest row in the table. It outlives the 501 rows that follow, which shows that
  // the limit is counted for each mission and not over the table.
  ASSERT_TRUE(mission_event_add(db.connection, "vm2", std::nullopt, "created", std::nullopt));
  // 501 is one over the limit: event 1 is dropped, 500 rows stay, and the oldest left has the
  // detail "2".
  for (int i = 1; i <= 501; ++i) {
    ASSERT_TRUE(mission_event_add(db.connection, "vm1", "vm1-t1", "note", std::to_string(i)));
  }
  EXPECT_EQ(db.texts("SELECT count(*) FROM vantor_events WHERE mission_id = 'vm1'"), std::vector<std::string>{"500"});
  EXPECT_EQ(db.texts("SELECT detail FROM vantor_events WHERE mission_id = 'vm1' ORDER BY id LIMIT 1"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(db.texts("SELECT count(*) FROM vantor_events WHERE mission_id = 'vm2'"), std::vector<std::string>{"1"});

  // The newest event comes first, so the limit of 2 gives 501 and then 500, with falling ids.
  auto newest = mission_events_newest(db.connection, "vm1", 2).value();
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0].detail, "501");
  EXPECT_EQ(newest[0].task_id, "vm1-t1");
  EXPECT_GT(newest[0].id, newest[1].id);
  auto other = mission_events_newest(db.connection, "vm2", 10).value();
  ASSERT_EQ(other.size(), 1u);
  // An event about the mission as a whole has no task, and its missing task and detail come back
  // as nullopt, not as empty text.
  EXPECT_EQ(other[0].task_id, std::nullopt);
  EXPECT_EQ(other[0].detail, std::nullopt);
  EXPECT_EQ(other[0].kind, "created");
  EXPECT_GT(other[0].at_ms, 0u);
}

TEST(MissionLog, ALastingFaultIsLoggedOnce) {
  MissionDb db;
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(mission_event_add_once(db.connection, "vm1", "vm1-t1", "failed", "verify.sh is missing"));
    // The same fault without a task is a separate event. In SQL, NULL = NULL is not true, so a
    // plain comparison of task ids would miss the repeat and add a row on every pass.
    ASSERT_TRUE(mission_event_add_once(db.connection, "vm1", std::nullopt, "failed", "verify.sh is missing"));
  }
  // The detail is part of what makes an event the same: another reason gives a new row. Seven
  // calls leave three rows.
  ASSERT_TRUE(mission_event_add_once(db.connection, "vm1", std::nullopt, "failed", "another reason"));
  // ifnull is needed because joining NULL with || gives NULL, which would hide the detail.
  EXPECT_EQ(db.texts("SELECT ifnull(task_id, '-') || ' ' || detail FROM vantor_events ORDER BY id"),
            (std::vector<std::string>{"vm1-t1 verify.sh is missing", "- verify.sh is missing", "- another reason"}));
}

}  // namespace
}  // namespace zuvo::missions
