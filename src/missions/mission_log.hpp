// Each mission's log: appended by nearly every step, kept to its newest rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"

namespace zuvo::missions {

inline constexpr std::size_t kMissionLogKept = 500;

// Appends a row, then drops the mission's rows beyond the newest 500. A failed prune keeps the row.
Status mission_event_add(db::Connection& connection, std::string_view mission_id,
                         const std::optional<std::string>& task_id, std::string_view kind,
                         const std::optional<std::string>& detail);

// Appends the row unless the mission's log already holds one of the same kind and detail: a lasting
// fault is logged once, not on every pass.
Status mission_event_add_once(db::Connection& connection, std::string_view mission_id,
                              const std::optional<std::string>& task_id, std::string_view kind,
                              std::string_view detail);

// Columns id, mission_id, task_id, at_ms, kind, detail.
MissionEvent mission_event_read_row(const db::Statement& row);

// Newest first, at most `limit`.
Result<std::vector<MissionEvent>> mission_events_newest(db::Connection& connection, std::string_view mission_id,
                                                        std::size_t limit);

}  // namespace zuvo::missions
