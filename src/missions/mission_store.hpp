// Reads and plain writes of missions and tasks. The caller holds the database lock for the whole
// call; no operation opens a transaction or takes a lock of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"

namespace zuvo::missions {

// The column lists every whole-row query splices in; the row readers take columns by position.
inline constexpr std::string_view kMissionColumns =
    "id, repo_root, folder, objective, state, planner, worker, mode, max_parallel, max_rounds, verify_command, "
    "verify_timeout_secs, allow_uncommitted, worktree_mission, planner_conversation, report, error, created_ms, "
    "updated_ms";
inline constexpr std::string_view kTaskColumns =
    "id, mission_id, key, position, title, detail, scope, engine, state, rounds, worktree_id, conversation_id, "
    "summary, verification, error, started_ms, finished_ms, updated_ms";

// Row readers. An unknown state or mode, or a column whose JSON does not read back, is a Db error
// naming the fault ("unknown mission state {}", "unknown task state {}", "unknown mode {}").
Result<Mission> mission_read_row(const db::Statement& row);
Result<MissionTask> task_read_row(const db::Statement& row);

// NotFound "there is no VANTOR mission {id}"; a damaged row is a Db error.
Result<Mission> mission_get(db::Connection& connection, std::string_view id);

// Oldest first (created, then id). The states are matched in SQL, so a row with an unknown state is
// never read; a row in one of the states that cannot be read is left out and noted once in its own
// mission's log, so it never hides the other missions.
Result<std::vector<Mission>> missions_in_states(db::Connection& connection, std::span<const MissionState> states);

// How two folders are compared everywhere: byte for byte once trailing "/" are dropped (a lone "/"
// stays); two folders on Linux may differ only in case, so there is no case folding.
std::string folder_key(std::string_view folder);

// Newest first, same millisecond by id; folders compared by their folder_key. Damaged rows as above.
Result<std::vector<Mission>> missions_in_folder(db::Connection& connection, std::string_view folder);

// Writes the record exactly as given.
Status mission_insert(db::Connection& connection, const Mission& mission);
Status mission_set_report(db::Connection& connection, std::string_view id, const std::optional<Report>& report);

// NotFound "there is no VANTOR task {id}"; a damaged row is a Db error.
Result<MissionTask> task_get(db::Connection& connection, std::string_view id);
// Plan order. One damaged task fails the list: a plan is never acted on with a task missing.
Result<std::vector<MissionTask>> mission_tasks(db::Connection& connection, std::string_view mission_id);

// Each changes its column and updated_ms only; an unknown id changes nothing and is no error.
Status task_set_rounds(db::Connection& connection, std::string_view id, std::uint32_t rounds);
Status task_set_summary(db::Connection& connection, std::string_view id, const std::optional<std::string>& summary);
Status task_set_conversation(db::Connection& connection, std::string_view id,
                             const std::optional<std::string>& conversation_id);

}  // namespace zuvo::missions
