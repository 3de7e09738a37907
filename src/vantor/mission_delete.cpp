#include "vantor/mission_delete.hpp"

#include "common/unicode_text.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_store.hpp"

namespace zuvo::vantor {

using missions::MissionState;

Status mission_delete(MissionEngine& engine, MissionHost& host, const std::string& id) {
  if (trim(to_u32(id)).empty()) return fail(CommandError::invalid_input("no mission"));
  auto held = engine.lock();
  auto database = host.db();
  auto locked = database->lock();
  auto tasks = missions::mission_tasks(*locked, id);
  if (!tasks) return fail(tasks.error());
  auto mission = missions::mission_get(*locked, id);
  if (!mission) return fail(mission.error());
  auto state = mission->state;
  if (state == MissionState::Planning || state == MissionState::Running || state == MissionState::Integrating ||
      state == MissionState::Verifying) {
    return fail(CommandError::conflict("a mission at work cannot be deleted; cancel it first"));
  }
  auto deleted = db::in_transaction(*locked, [&]() -> Status {
    for (std::string_view sql : {"DELETE FROM vantor_events WHERE mission_id = ?1",
                                 "DELETE FROM vantor_edges WHERE mission_id = ?1",
                                 "DELETE FROM vantor_tasks WHERE mission_id = ?1",
                                 "DELETE FROM vantor_missions WHERE id = ?1",
                                 "DELETE FROM memory_entries WHERE scope = 'mission' AND scope_id = ?1"}) {
      auto statement = locked->prepare(sql);
      if (!statement) return fail(statement.error());
      statement->bind(1, id);
      if (auto ran = statement->run(); !ran) return ran;
    }
    return {};
  });
  if (!deleted) return deleted;
  for (const auto& task : *tasks) {
    held->task_sessions.erase(task.id);
    held->retry_notes.erase(task.id);
  }
  held->planner_sessions.erase(id);
  return {};
}

}  // namespace zuvo::vantor
