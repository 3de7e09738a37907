/*
 * Moves rows still marked as under way to an ended, failed, cleared or paused state with SQL on
 * the caller's connection. Each repair returns at its first failing statement, which skips the
 * rest of that repair but not the repairs after it. No transaction is opened here, so the order of
 * the writes decides what a failure halfway leaves behind. Missions are worked from the top: the
 * mission ids are collected, then for each one its tasks, its own row and its log are written.
 */
#include "app/startup_repair.hpp"

#include <string>
#include <vector>

namespace zuvo {

namespace {

// Stored as `last_error`; the row cannot tell how much of the text was typed before the stop, so
// the message claims neither outcome.
constexpr const char* kTypingInterrupted =
    "ZUVO stopped while typing this message; it may or may not have reached the agent, and it is not typed again";
constexpr const char* kTaskInterrupted = "ZUVOFORGE closed while the task ran";
constexpr const char* kMissionInterrupted = "ZUVOFORGE closed while the mission ran; resume it to continue";
constexpr const char* kMissionLogInterrupted = "ZUVOFORGE closed while the mission ran";
// Log entries kept for each cancelled mission, the new "interrupted" one included.
constexpr std::int64_t kMissionLogLimit = 500;

// Reads the first column of every row into memory, so the SELECT is finished before callers update
// the same table. An empty `parameter` binds nothing, which suits SQL without placeholders.
Result<std::vector<std::string>> strings_of(db::Connection& connection, std::string_view sql,
                                            std::string_view parameter = {}) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  if (!parameter.empty()) statement->bind(1, parameter);
  std::vector<std::string> out;
  while (true) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return out;
    out.push_back(statement->column_text(0));
  }
}

// One timestamp serves both statements, so a cancelled task has the same `updated_ms` and
// `finished_ms`.
Status cancel_task(db::Connection& connection, const std::string& id) {
  auto now = now_ms();
  auto state = connection.prepare("UPDATE vantor_tasks SET state = 'cancelled', error = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!state) return fail(std::move(state.error()));
  if (auto ran = state->bind(1, id).bind(2, kTaskInterrupted).bind(3, now).run(); !ran) return ran;
  auto finished = connection.prepare("UPDATE vantor_tasks SET finished_ms = ?2 WHERE id = ?1");
  if (!finished) return fail(std::move(finished.error()));
  return finished->bind(1, id).bind(2, now).run();
}

// Tasks go before the mission's own row: if one fails, the mission keeps its active state and the
// next start selects it again.
Status cancel_mission(db::Connection& connection, const std::string& id) {
  auto tasks = strings_of(connection,
                          "SELECT id FROM vantor_tasks WHERE mission_id = ?1 "
                          "AND state IN ('ready', 'running', 'verifying') ORDER BY position, id",
                          id);
  if (!tasks) return fail(std::move(tasks.error()));
  for (const auto& task : *tasks) {
    if (auto cancelled = cancel_task(connection, task); !cancelled) return cancelled;
  }
  auto mission = connection.prepare("UPDATE vantor_missions SET state = 'cancelled', error = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!mission) return fail(std::move(mission.error()));
  if (auto ran = mission->bind(1, id).bind(2, kMissionInterrupted).bind(3, now_ms()).run(); !ran) return ran;

  auto event = connection.prepare(
      "INSERT INTO vantor_events (mission_id, task_id, at_ms, kind, detail) VALUES (?1, NULL, ?2, 'interrupted', ?3)");
  if (!event) return fail(std::move(event.error()));
  if (auto ran = event->bind(1, id).bind(2, now_ms()).bind(3, kMissionLogInterrupted).run(); !ran) return ran;
  // Runs after the insert, so the new entry counts towards the limit. OFFSET 500 lands on the
  // 501st newest entry, and that one and older ones go: with ids 1 to 503 it finds 3 and deletes 1
  // to 3. With 500 entries or fewer the subquery is NULL, the comparison never holds and nothing
  // is deleted.
  auto prune = connection.prepare(
      "DELETE FROM vantor_events WHERE mission_id = ?1 AND id <= (SELECT id FROM vantor_events WHERE mission_id = ?1 "
      "ORDER BY id DESC LIMIT 1 OFFSET ?2)");
  if (!prune) return fail(std::move(prune.error()));
  return prune->bind(1, id).bind(2, kMissionLogLimit).run();
}

}  // namespace

// Rows that already have an end keep their time and reason, so the call at exit and the one at the
// next start do not overwrite each other.
Status close_open_agent_runs(db::Connection& connection) {
  auto statement = connection.prepare("UPDATE agent_runs SET ended_ms = ?1, end_reason = ?2 WHERE ended_ms IS NULL");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, now_ms()).bind(2, kAppClosedReason).run();
}

Status fail_interrupted_composer_messages(db::Connection& connection) {
  auto failed = connection.prepare(
      "UPDATE composer_messages SET state = 'failed', last_error = ?1, updated_ms = ?2 WHERE state = 'delivering'");
  if (!failed) return fail(std::move(failed.error()));
  if (auto ran = failed->bind(1, kTypingInterrupted).bind(2, now_ms()).run(); !ran) return ran;

  // The messages failed above no longer count: a target whose only open message was being typed is
  // not paused here.
  auto targets = strings_of(connection, "SELECT DISTINCT target FROM composer_messages WHERE state = 'pending'");
  if (!targets) return fail(std::move(targets.error()));
  for (const auto& target : *targets) {
    // A target may have no row yet, so this inserts one or, on conflict, overwrites just the pause
    // flag and the time.
    auto pause = connection.prepare(
        "INSERT INTO composer_targets (target, paused, updated_ms) VALUES (?1, ?2, ?3)\n"
        "ON CONFLICT(target) DO UPDATE SET paused = excluded.paused, updated_ms = excluded.updated_ms");
    if (!pause) return fail(std::move(pause.error()));
    if (auto ran = pause->bind(1, target).bind(2, true).bind(3, now_ms()).run(); !ran) return ran;
  }
  return {};
}

// A number kept from the last run could otherwise match an unrelated new session.
Status clear_worktree_sessions(db::Connection& connection) {
  return connection.exec("UPDATE worktrees SET session_id = NULL WHERE session_id IS NOT NULL");
}

Status cancel_interrupted_missions(db::Connection& connection) {
  auto missions = strings_of(connection,
                             "SELECT id FROM vantor_missions WHERE state IN ('planning', 'running', 'integrating', "
                             "'verifying') ORDER BY created_ms, id");
  if (!missions) return fail(std::move(missions.error()));
  // The first mission that fails ends the loop; later ones keep their state until the next start.
  for (const auto& mission : *missions) {
    if (auto cancelled = cancel_mission(connection, mission); !cancelled) return cancelled;
  }
  return {};
}

void startup_repair(db::Connection& connection) {
  (void)close_open_agent_runs(connection);
  (void)fail_interrupted_composer_messages(connection);
  (void)clear_worktree_sessions(connection);
  (void)cancel_interrupted_missions(connection);
}

}  // namespace zuvo
