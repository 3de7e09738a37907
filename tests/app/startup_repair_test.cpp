/*
 * Checks how work left open by an earlier run is closed in the database, by startup_repair at the
 * next start and by on_exit on the way out. The tests share the rows that seed writes, a mix of
 * open and finished runs, messages, worktrees, missions and tasks. After the repair they read the
 * tables back, mostly as text through rows_of. Finished rows count as much as open ones, since the
 * repair has to leave them as they were.
 */
#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "app/startup_repair.hpp"
#include "db/database_test_support.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;
using testing::query_int;
using testing::query_text;

// Joins the first column of each row with newlines, so one string comparison covers values, order
// and row count. Callers glue columns together with ||, which yields NULL in SQLite as soon as one
// part is NULL; that is why last_error, error and task_id go through ifnull.
std::string rows_of(db::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql).value();
  std::string out;
  while (statement.step().value()) out += statement.column_text(0) + "\n";
  return out;
}

// Returns void because the ASSERT macros need it; a failed one leaves this function but not the
// calling test. Run 1 is open and run 2 has ended. Message 1 was caught in the middle of delivery,
// and pane-c has a waiting message but no row in composer_targets.
void seed(db::Connection& connection) {
  ASSERT_TRUE(connection.exec(R"sql(
    INSERT INTO agent_profiles (id, name, engine, created_ms, updated_ms) VALUES (1, 'Ada', 'claude', 1, 1);
    INSERT INTO agent_runs (id, profile_id, engine, cwd, started_ms, ended_ms, exit_code, end_reason)
      VALUES (1, 1, 'claude', '/w', 10, NULL, NULL, NULL), (2, 1, 'claude', '/w', 11, 20, 0, 'exited');

    INSERT INTO composer_messages (id, target, text, position, state, created_ms, updated_ms)
      VALUES (1, 'pane-a', 'typing', 0, 'delivering', 1, 1), (2, 'pane-a', 'next', 1, 'pending', 1, 1),
             (3, 'pane-b', 'done', 1, 'sent', 1, 1), (4, 'pane-c', 'waits', 1, 'pending', 1, 1);
    INSERT INTO composer_targets (target, paused, updated_ms) VALUES ('pane-a', 0, 1), ('pane-b', 0, 1);

    INSERT INTO worktrees VALUES ('w1', '/r', '/d/w1', 'zuvo/m1/a-w1', 'c0', 'a', 7, 'm1', 'active', NULL, 1, 1),
                                 ('w2', '/r', '/d/w2', 'zuvo/m1/b-w2', 'c0', 'b', NULL, 'm1', 'active', NULL, 1, 1);

    INSERT INTO vantor_missions (id, repo_root, folder, objective, state, planner, worker, max_parallel, max_rounds,
                                 verify_timeout_secs, allow_uncommitted, created_ms, updated_ms)
      VALUES ('draft', '/r', '/r', 'o', 'draft', 'claude', 'claude', 2, 2, 60, 0, 1, 1),
             ('ready', '/r', '/r', 'o', 'ready', 'claude', 'claude', 2, 2, 60, 0, 2, 2),
             ('run', '/r', '/r', 'o', 'running', 'claude', 'claude', 2, 2, 60, 0, 3, 3),
             ('plan', '/r', '/r', 'o', 'planning', 'claude', 'claude', 2, 2, 60, 0, 4, 4);
  )sql"));
  // One task per state. The index becomes the position, and the later query sorts by it, so the
  // expected text follows this list.
  const char* states[] = {"pending", "ready", "running", "verifying", "done", "blocked", "failed", "cancelled"};
  int position = 0;
  for (const char* state : states) {
    // The state is bound once and used three times, so "ready" gives the id run-ready, the key
    // ready and the state ready. finished_ms starts as NULL throughout, so a value found later was
    // set by the repair.
    auto insert = connection
                      .prepare("INSERT INTO vantor_tasks (id, mission_id, key, position, title, detail, scope, engine, "
                               "state, rounds, started_ms, finished_ms, updated_ms) "
                               "VALUES ('run-' || ?1, 'run', ?1, ?2, 't', '', '[]', 'claude', ?1, 0, 5, NULL, 5)")
                      .value();
    ASSERT_TRUE(insert.bind(1, state).bind(2, position++).run());
  }
  // Writes 500 events with the details 1 to 500 for the mission "plan", enough that one more must
  // push out the oldest.
  ASSERT_TRUE(connection.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
      "INSERT INTO vantor_events (mission_id, task_id, at_ms, kind, detail) SELECT 'plan', NULL, i, 'note', i FROM n"));
}

TEST(StartupRepair, ClosesWhatTheLastRunLeftOpen) {
  TempFolder folder;
  auto connection = db_open(folder / "zuvo.db").value();
  seed(connection);
  // Taken before the repair, so comparing ended_ms with it tells a fresh stamp from a seeded one:
  // run 1 gives 1, while run 2 keeps its 20 and gives 0.
  const auto before = now_ms();
  startup_repair(connection);

  EXPECT_EQ(rows_of(connection, "SELECT id || ' ' || end_reason || ' ' || (ended_ms >= " + std::to_string(before) +
                                    ") FROM agent_runs ORDER BY id"),
            "1 app closed 1\n2 exited 0\n");

  // Only the message caught in delivery changes. It fails instead of going back to pending,
  // because sending it again could type the same text twice.
  EXPECT_EQ(rows_of(connection, "SELECT id || ' ' || state || ' ' || ifnull(last_error, '-') FROM composer_messages"),
            "1 failed ZUVO stopped while typing this message; it may or may not have reached the agent, and it is not "
            "typed again\n2 pending -\n3 sent -\n4 pending -\n");
  // Panes with messages still waiting are paused. pane-a had a row that flips to 1, pane-c gets a
  // row it did not have, and pane-b, whose one message was sent, stays at 0.
  EXPECT_EQ(rows_of(connection, "SELECT target || ' ' || paused FROM composer_targets ORDER BY target"),
            "pane-a 1\npane-b 0\npane-c 1\n");

  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM worktrees WHERE session_id IS NOT NULL"), 0);

  // Running and planning missions are cancelled with a reason the user can act on; draft and ready
  // ones had not started and keep their state.
  EXPECT_EQ(rows_of(connection, "SELECT id || ' ' || state || ' ' || ifnull(error, '-') FROM vantor_missions ORDER BY created_ms"),
            "draft draft -\nready ready -\n"
            "run cancelled ZUVOFORGE closed while the mission ran; resume it to continue\n"
            "plan cancelled ZUVOFORGE closed while the mission ran; resume it to continue\n");
  // Ready, running and verifying tasks are cancelled and get a finish time. The pending task stays
  // as it is, and the four ended ones keep their NULL finish time, which shows that the repair did
  // not touch them.
  EXPECT_EQ(rows_of(connection, "SELECT key || ' ' || state || ' ' || ifnull(error, '-') || ' ' || "
                                "(finished_ms IS NOT NULL) FROM vantor_tasks ORDER BY position"),
            "pending pending - 0\n"
            "ready cancelled ZUVOFORGE closed while the task ran 1\n"
            "running cancelled ZUVOFORGE closed while the task ran 1\n"
            "verifying cancelled ZUVOFORGE closed while the task ran 1\n"
            "done done - 0\nblocked blocked - 0\nfailed failed - 0\ncancelled cancelled - 0\n");
  // One event for each cancelled mission and none for its tasks, hence the "-" in place of a task
  // id.
  EXPECT_EQ(rows_of(connection, "SELECT mission_id || ' ' || kind || ' ' || ifnull(task_id, '-') || ' ' || detail "
                                "FROM vantor_events WHERE kind = 'interrupted' ORDER BY id"),
            "run interrupted - ZUVOFORGE closed while the mission ran\n"
            "plan interrupted - ZUVOFORGE closed while the mission ran\n");
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM vantor_events WHERE mission_id = 'plan'"), 500)
      << "the log stays bounded";
  // 500 seeded events and one interruption make 501, so the event with detail 1 was dropped and 2
  // is now the oldest.
  EXPECT_EQ(query_text(connection, "SELECT detail FROM vantor_events WHERE mission_id = 'plan' ORDER BY id LIMIT 1"), "2");
}

TEST(StartupRepair, AFailingStepDoesNotStopTheOthers) {
  TempFolder folder;
  auto connection = db_open(folder / "zuvo.db").value();
  seed(connection);
  // Without this table the step for composer messages has to fail. The checks below cover runs,
  // worktrees and missions, so they show that each is repaired on its own and that one error does
  // not undo the rest.
  ASSERT_TRUE(connection.exec("DROP TABLE composer_messages"));
  startup_repair(connection);
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM agent_runs WHERE ended_ms IS NULL"), 0);
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM worktrees WHERE session_id IS NOT NULL"), 0);
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM vantor_missions WHERE state = 'cancelled'"), 2);
}

// A regular exit closes open runs with the same reason as the repair at start, and run 2 keeps the
// reason it already had.
TEST(StartupRepair, ExitHandlerEndsOpenRunsWithAppClosed) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  auto& database = *app->state()->db;
  // The lock is a temporary that lives until the end of this statement, so it is free again before
  // on_exit works on the same database.
  seed(*database.lock());
  on_exit(app);
  EXPECT_EQ(rows_of(*database.lock(), "SELECT id || ' ' || end_reason FROM agent_runs ORDER BY id"),
            "1 app closed\n2 exited\n");
}

}  // namespace
}  // namespace zuvo
