/*
 * Removes one mission from the database, then from the engine's tables. The missions lock is taken
 * before the database lock and both stay held to the end, so the state checked here still holds
 * when the rows go. The tables are touched only after the transaction succeeded; an error leaves
 * them as they were.
 */
#include "vantor/mission_delete.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_store.hpp"

namespace zuvo::vantor {

using missions::MissionState;

namespace {

// The mission with its tasks, edges, events and memory, in one transaction.
Status delete_mission_rows(db::Connection& connection, const std::string& id) {
  return db::in_transaction(connection, [&]() -> Status {
    for (std::string_view sql : {"DELETE FROM vantor_events WHERE mission_id = ?1",
                                 "DELETE FROM vantor_edges WHERE mission_id = ?1",
                                 "DELETE FROM vantor_tasks WHERE mission_id = ?1",
                                 "DELETE FROM vantor_missions WHERE id = ?1",
                                 "DELETE FROM memory_entries WHERE scope = 'mission' AND scope_id = ?1"}) {
      auto statement = TRY(connection.prepare(sql));
      statement.bind(1, id);
      TRY(statement.run());
    }
    return {};
  });
}

}  // namespace

Status mission_delete(MissionEngine& engine, MissionHost& host, const std::string& id) {
  // An id of nothing but blanks is refused before any lock is taken.
  if (trim(to_u32(id)).empty()) return fail(CommandError::invalid_input("no mission"));
  auto held = engine.lock();
  auto database = host.db();
  auto locked = database->lock();
  // Read before the delete: afterwards the rows are gone, and the task ids are needed as keys for
  // erasing the table entries.
  auto tasks = TRY(missions::mission_tasks(*locked, id));
  auto state = TRY(missions::mission_get(*locked, id)).state;
  if (state == MissionState::Planning || state == MissionState::Running || state == MissionState::Integrating ||
      state == MissionState::Verifying) {
    return fail(CommandError::conflict("a mission at work cannot be deleted; cancel it first"));
  }
  TRY(delete_mission_rows(*locked, id));
  for (const auto& task : tasks) {
    held->task_sessions.erase(task.id);
    held->retry_notes.erase(task.id);
  }
  held->planner_sessions.erase(id);
  return {};
}

}  // namespace zuvo::vantor
