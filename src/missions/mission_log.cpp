/*
 * Appends rows to a per-mission event log and reads them back newest first. Adding is two
 * statements, an insert and then a prune, so an error from the second reaches the caller although
 * the row went in. The once-only variant queries the log first and hands over to the plain add
 * when nothing matches. Pruning and listing both go by id rather than at_ms, so rows stamped in
 * the same millisecond still have a definite order.
 */
#include "missions/mission_log.hpp"

namespace zuvo::missions {

Status mission_event_add(db::Connection& connection, std::string_view mission_id,
                         const std::optional<std::string>& task_id, std::string_view kind,
                         const std::optional<std::string>& detail) {
  auto insert = connection.prepare(
      "INSERT INTO vantor_events (mission_id, task_id, at_ms, kind, detail) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return fail(std::move(insert.error()));
  insert->bind(1, mission_id).bind(2, task_id).bind(3, now_ms()).bind(4, kind).bind(5, detail);
  if (auto inserted = insert->run(); !inserted) return inserted;
  // The mission's 501st newest row and everything older go; while there are 500 or fewer the
  // inner query finds nothing.
  auto prune = connection.prepare(
      "DELETE FROM vantor_events WHERE mission_id = ?1 AND id <= (SELECT id FROM vantor_events WHERE mission_id = ?1 "
      "ORDER BY id DESC LIMIT 1 OFFSET ?2)");
  if (!prune) return fail(std::move(prune.error()));
  // Used as the OFFSET: with 501 rows the 500 newest are skipped, the oldest is found and only it
  // is deleted.
  prune->bind(1, mission_id).bind(2, static_cast<std::int64_t>(kMissionLogKept));
  return prune->run();
}

Status mission_event_add_once(db::Connection& connection, std::string_view mission_id,
                              const std::optional<std::string>& task_id, std::string_view kind,
                              std::string_view detail) {
  // IS lets a null task_id match a stored NULL, which = never does; without it, mission-wide
  // entries would be added again on each call. Only rows still kept count, so an entry that has
  // been pruned can be logged anew.
  auto seen = connection.prepare(
      "SELECT 1 FROM vantor_events WHERE mission_id = ?1 AND task_id IS ?2 AND kind = ?3 AND detail = ?4 LIMIT 1");
  if (!seen) return fail(std::move(seen.error()));
  seen->bind(1, mission_id).bind(2, task_id).bind(3, kind).bind(4, detail);
  auto row = seen->step();
  if (!row) return fail(std::move(row.error()));
  if (*row) return {};
  return mission_event_add(connection, mission_id, task_id, kind, std::string(detail));
}

// Takes columns by position, so a query passed here must select them in the order
// mission_events_newest does.
MissionEvent mission_event_read_row(const db::Statement& row) {
  return MissionEvent{row.column_int(0),
                      row.column_text(1),
                      row.column_optional_text(2),
                      static_cast<std::uint64_t>(row.column_int(3)),
                      row.column_text(4),
                      row.column_optional_text(5)};
}

Result<std::vector<MissionEvent>> mission_events_newest(db::Connection& connection, std::string_view mission_id,
                                                        std::size_t limit) {
  auto statement = connection.prepare(
      "SELECT id, mission_id, task_id, at_ms, kind, detail FROM vantor_events WHERE mission_id = ?1 ORDER BY id DESC "
      "LIMIT ?2");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, mission_id).bind(2, static_cast<std::int64_t>(limit));
  std::vector<MissionEvent> out;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return out;
    out.push_back(mission_event_read_row(*statement));
  }
}

}  // namespace zuvo::missions
