/*
 * Locks the database for this one log entry and releases it on return, so callers must come
 * without that lock.
 */
#include "vantor/mission_note.hpp"

#include "missions/mission_log.hpp"

namespace zuvo::vantor {

void mission_note(db::Database& database, std::string_view mission_id, const std::optional<std::string>& task_id,
                  std::string_view kind, std::string_view detail) {
  auto locked = database.lock();
  (void)missions::mission_event_add(*locked, mission_id, task_id, kind, std::string(detail));
}

}  // namespace zuvo::vantor
