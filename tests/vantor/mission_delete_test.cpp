// Deleting a mission: refused while it works, and then everything of it goes but its worktrees.
#include "fake_mission_host.hpp"
#include "memory/memory_store.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/mission_delete.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;

TEST(VantorMissionDelete, RefusedAtWorkThenEverythingGoes) {
  testing::GitIdentity identity;
  testing::TempFolder dir;
  auto connection = db_open(dir / "zuvo.db");
  ASSERT_TRUE(connection);
  auto database = std::make_shared<db::Database>(std::move(*connection));
  testing::FakeMissionHost host(database, dir.path(), dir.path());
  MissionEngine engine;
  {
    // Uses a folder that need not exist: the delete is tested on the database and the engine's
    // tables alone, without a repository.
    missions::Mission m{.id = "v1", .repo_root = "/r", .folder = "/r", .objective = "o", .state = MissionState::Draft,
                        .planner = "claude", .worker = "codex", .max_parallel = 1, .max_rounds = 0,
                        .verify_timeout_secs = 60};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, m));
    ASSERT_TRUE(missions::mission_plan_store(*locked, "v1", {{"a", "A", "", {}, {}}, {"b", "B", "", {}, {"a"}}}, "codex"));
    // Planning already counts as work, so the first delete of v1 below is refused although no task
    // has started.
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Planning));
    ASSERT_TRUE(missions::mission_event_add(*locked, "v1", std::nullopt, "note", "x"));
    // A memory entry scoped to the mission, which has to go with it although it lives in a table
    // of its own.
    ASSERT_TRUE(memory::memory_insert(*locked, memory::MemoryScope::Mission, "v1", memory::MemoryKind::Note, "vantor",
                                      "a fact"));
  }
  // Sessions the engine still remembers for the task and the planner.
  engine.tables().task_sessions["v1-a"] = 4;
  engine.tables().planner_sessions["v1"] = 3;
  auto outcome = [&](const std::string& id) {
    auto done = mission_delete(engine, host, id);
    return done ? std::string("ok") : done.error().message();
  };
  // A blank id is refused as input before any mission is looked up, hence a different error from
  // the one for v9.
  EXPECT_EQ(outcome(" \t"), "invalid input: no mission");
  EXPECT_EQ(outcome("v9"), "not found: there is no VANTOR mission v9");
  EXPECT_EQ(outcome("v1"), "a mission at work cannot be deleted; cancel it first");
  {
    // Set in the store directly and not through mission_cancel, so the engine's tables still hold
    // their entries and the delete itself has to clear them.
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Cancelled));
  }
  EXPECT_EQ(outcome("v1"), "ok");
  auto locked = database->lock();
  // The database held only this mission, so the tables are counted without a filter: a single row
  // left over, such as an edge or an event, fails the test.
  for (std::string table : {"vantor_missions", "vantor_tasks", "vantor_edges", "vantor_events", "memory_entries"}) {
    auto count = locked->prepare("SELECT COUNT(*) FROM " + table);
    ASSERT_TRUE(count && *count->step());
    EXPECT_EQ(count->column_int(0), 0) << table;
  }
  EXPECT_TRUE(engine.tables().task_sessions.empty());
  EXPECT_TRUE(engine.tables().planner_sessions.empty());
}

}  // namespace
}  // namespace zuvo::vantor
