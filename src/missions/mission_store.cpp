/*
 * Loads and saves whole mission and task records and updates single columns of them. Queries are
 * built from the shared column lists, and two row readers turn the current row into a record or an
 * error. Lists of missions leave damaged rows out and note them in the mission log, while single
 * reads and a mission's task list fail on them. The setters here do not check states; changes of
 * state go through mission_state_changes, which reads its records from here.
 */
#include "missions/mission_store.hpp"

#include <sqlite3.h>

#include "missions/mission_log.hpp"

namespace zuvo::missions {

namespace {

// A row whose text does not convert into the record fails like a column of the wrong type.
CommandError conversion_failure(std::string message) {
  return CommandError::db(SqliteError{SQLITE_MISMATCH, std::move(message)});
}

std::string select_missions(std::string_view tail) {
  return "SELECT " + std::string(kMissionColumns) + " FROM vantor_missions " + std::string(tail);
}

std::string select_tasks(std::string_view tail) {
  return "SELECT " + std::string(kTaskColumns) + " FROM vantor_tasks " + std::string(tail);
}

// Keeps NULL apart from 0: a task that has not started has no started_ms, rather than one at time
// zero.
std::optional<std::uint64_t> optional_u64(const db::Statement& row, int column) {
  auto value = row.column_optional_int(column);
  if (!value) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

// Reads every row; one that cannot be read is left out and noted once on its own mission.
Result<std::vector<Mission>> missions_skipping_damaged(db::Connection& connection, db::Statement& statement) {
  std::vector<Mission> out;
  std::vector<std::pair<std::string, std::string>> damaged;
  for (;;) {
    auto row = statement.step();
    // A failed step ends the whole read: the missions gathered so far are dropped and no damage is
    // noted.
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    auto mission = mission_read_row(statement);
    if (mission) {
      out.push_back(std::move(*mission));
    } else {
      // The id is column 0 and is taken straight from the row, since no record came back. It must
      // be copied now, because the next step moves the statement to another row.
      damaged.emplace_back(statement.column_text(0), mission.error().detail());
    }
  }
  (void)statement.reset();
  for (const auto& [id, message] : damaged) {
    // Noting is best effort: a failed note must not hide the missions that did read.
    (void)mission_event_add_once(connection, id, std::nullopt, "error", "this mission's record cannot be read: " + message);
  }
  return out;
}

// The column name is spliced into the SQL because a parameter can stand for a value but not for a
// name. Pass only fixed names from the code, as the two callers at the end do, never text from
// outside.
Status task_set_text(db::Connection& connection, std::string_view column, std::string_view id,
                     const std::optional<std::string>& value) {
  auto statement =
      connection.prepare("UPDATE vantor_tasks SET " + std::string(column) + " = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id).bind(2, value).bind(3, now_ms());
  return statement->run();
}

}  // namespace

// "/a//" becomes "/a" and "//" becomes "/", because the last character is never removed; an empty
// folder stays empty. The SQL in missions_in_folder must give the same results, or stored folders
// would no longer match.
std::string folder_key(std::string_view folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  return std::string(folder);
}

// The numbers are positions in kMissionColumns, counted from 0. A column added in the middle
// shifts each later number here and the parameters in mission_insert.
Result<Mission> mission_read_row(const db::Statement& row) {
  Mission m;
  m.id = row.column_text(0);
  m.repo_root = row.column_text(1);
  m.folder = row.column_text(2);
  m.objective = row.column_text(3);
  auto state_text = row.column_text(4);
  auto state = mission_state_from_text(state_text);
  if (!state) return fail(conversion_failure("unknown mission state " + state_text));
  m.state = *state;
  m.planner = row.column_text(5);
  m.worker = row.column_text(6);
  // NULL means no mode was set and is valid; only a text that is present but unknown fails the
  // row.
  if (auto mode_text = row.column_optional_text(7)) {
    auto mode = agent_mode_from_text(*mode_text);
    if (!mode) return fail(conversion_failure("unknown mode " + *mode_text));
    m.mode = *mode;
  }
  m.max_parallel = static_cast<std::uint32_t>(row.column_int(8));
  m.max_rounds = static_cast<std::uint32_t>(row.column_int(9));
  m.verify_command = row.column_optional_text(10);
  m.verify_timeout_secs = static_cast<std::uint64_t>(row.column_int(11));
  m.allow_uncommitted = row.column_int(12) != 0;
  m.worktree_mission = row.column_optional_text(13);
  m.planner_conversation = row.column_optional_text(14);
  if (auto report_text = row.column_optional_text(15)) {
    auto report = report_deserialize(*report_text);
    if (!report) return fail(conversion_failure("the report does not read back: " + report.error().message));
    m.report = std::move(*report);
  }
  m.error = row.column_optional_text(16);
  m.created_ms = static_cast<std::uint64_t>(row.column_int(17));
  m.updated_ms = static_cast<std::uint64_t>(row.column_int(18));
  return m;
}

Result<MissionTask> task_read_row(const db::Statement& row) {
  MissionTask t;
  t.id = row.column_text(0);
  t.mission_id = row.column_text(1);
  t.key = row.column_text(2);
  t.position = static_cast<std::uint32_t>(row.column_int(3));
  t.title = row.column_text(4);
  t.detail = row.column_text(5);
  // The scope must be a JSON array holding only strings. An empty array is valid and gives an
  // empty scope, while ["src", 3] fails at the 3 and the whole record is refused, including the
  // "src" already added.
  auto scope = strict_json_parse(row.column_text(6));
  bool scope_ok = scope && scope->is_array();
  if (scope_ok) {
    for (const auto& entry : *scope) {
      if (!entry.is_string()) {
        scope_ok = false;
        break;
      }
      t.scope.push_back(entry.get<std::string>());
    }
  }
  if (!scope_ok) {
    // The parser's message is added only when the JSON itself did not parse. Valid JSON of the
    // wrong shape, such as an object, gets the plain sentence.
    return fail(conversion_failure("the scope is not a list of strings" +
                                   (scope ? std::string() : ": " + scope.error().message)));
  }
  t.engine = row.column_text(7);
  auto state_text = row.column_text(8);
  auto state = task_state_from_text(state_text);
  if (!state) return fail(conversion_failure("unknown task state " + state_text));
  t.state = *state;
  t.rounds = static_cast<std::uint32_t>(row.column_int(9));
  t.worktree_id = row.column_optional_text(10);
  t.conversation_id = row.column_optional_text(11);
  t.summary = row.column_optional_text(12);
  if (auto verification_text = row.column_optional_text(13)) {
    auto verification = verification_deserialize(std::string_view(*verification_text));
    if (!verification) {
      return fail(conversion_failure("the verification does not read back: " + verification.error().message));
    }
    t.verification = std::move(*verification);
  }
  t.error = row.column_optional_text(14);
  // Both times go through optional_u64, since either may be NULL, for example after a reset to
  // Pending.
  t.started_ms = optional_u64(row, 15);
  t.finished_ms = optional_u64(row, 16);
  t.updated_ms = static_cast<std::uint64_t>(row.column_int(17));
  return t;
}

Result<Mission> mission_get(db::Connection& connection, std::string_view id) {
  auto statement = connection.prepare(select_missions("WHERE id = ?1"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail(CommandError::not_found("there is no VANTOR mission " + std::string(id)));
  return mission_read_row(*statement);
}

Result<std::vector<Mission>> missions_in_states(db::Connection& connection, std::span<const MissionState> states) {
  // No states can match no mission, so the answer is an empty list without a query.
  if (states.empty()) return std::vector<Mission>{};
  std::string placeholders;
  for (std::size_t i = 0; i < states.size(); ++i) {
    // Parameters are numbered from 1: three states give "?1, ?2, ?3", and the loop below binds
    // state i to parameter i + 1.
    placeholders += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
  }
  auto statement = connection.prepare(select_missions("WHERE state IN (" + placeholders + ") ORDER BY created_ms, id"));
  if (!statement) return fail(std::move(statement.error()));
  for (std::size_t i = 0; i < states.size(); ++i) statement->bind(static_cast<int>(i + 1), to_text(states[i]));
  return missions_skipping_damaged(connection, *statement);
}

// The CASE repeats folder_key in SQL. rtrim turns "/" and "//" into an empty text, which is put
// back to "/", while a folder stored empty stays empty and so is not taken for the root.
Result<std::vector<Mission>> missions_in_folder(db::Connection& connection, std::string_view folder) {
  // Byte for byte: folder_key on both sides, never a case-folding collation.
  auto statement = connection.prepare(select_missions(
      "WHERE (CASE WHEN folder <> '' AND rtrim(folder, '/') = '' THEN '/' ELSE rtrim(folder, '/') END) = ?1 "
      "ORDER BY created_ms DESC, id"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, folder_key(folder));
  return missions_skipping_damaged(connection, *statement);
}

// Parameter n fills the column at position n - 1 of kMissionColumns, the order mission_read_row
// reads: max_parallel is bound as 9 and read as 8. State and mode are stored as text and the
// report as JSON. The state is written without a check against the table of allowed changes, and
// both times come from the record, not the clock.
Status mission_insert(db::Connection& connection, const Mission& m) {
  std::optional<std::string> report;
  if (m.report) report = report_json(*m.report);
  auto statement = connection.prepare(
      "INSERT INTO vantor_missions (" + std::string(kMissionColumns) +
      ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, m.id).bind(2, m.repo_root).bind(3, m.folder).bind(4, m.objective).bind(5, to_text(m.state));
  statement->bind(6, m.planner).bind(7, m.worker);
  if (m.mode) {
    statement->bind(8, to_text(*m.mode));
  } else {
    statement->bind_null(8);
  }
  statement->bind(9, static_cast<std::int64_t>(m.max_parallel)).bind(10, static_cast<std::int64_t>(m.max_rounds));
  statement->bind(11, m.verify_command).bind(12, static_cast<std::int64_t>(m.verify_timeout_secs));
  statement->bind(13, m.allow_uncommitted ? 1 : 0).bind(14, m.worktree_mission).bind(15, m.planner_conversation);
  statement->bind(16, report).bind(17, m.error);
  statement->bind(18, static_cast<std::int64_t>(m.created_ms)).bind(19, static_cast<std::int64_t>(m.updated_ms));
  return statement->run();
}

// Without a report the column is cleared. The update does not look whether the mission exists, so
// an unknown id matches no row.
Status mission_set_report(db::Connection& connection, std::string_view id, const std::optional<Report>& report) {
  std::optional<std::string> text;
  if (report) text = report_json(*report);
  auto statement = connection.prepare("UPDATE vantor_missions SET report = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id).bind(2, text).bind(3, now_ms());
  return statement->run();
}

Result<MissionTask> task_get(db::Connection& connection, std::string_view id) {
  auto statement = connection.prepare(select_tasks("WHERE id = ?1"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail(CommandError::not_found("there is no VANTOR task " + std::string(id)));
  return task_read_row(*statement);
}

Result<std::vector<MissionTask>> mission_tasks(db::Connection& connection, std::string_view mission_id) {
  // The id breaks ties between equal positions, so the order is the same on each read.
  auto statement = connection.prepare(select_tasks("WHERE mission_id = ?1 ORDER BY position, id"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, mission_id);
  std::vector<MissionTask> out;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return out;
    auto task = task_read_row(*statement);
    if (!task) return fail(std::move(task.error()));
    out.push_back(std::move(*task));
  }
}

// Stores the number given rather than adding to the old one. task_set_state puts it back to 0 when
// the task returns to Pending.
Status task_set_rounds(db::Connection& connection, std::string_view id, std::uint32_t rounds) {
  auto statement = connection.prepare("UPDATE vantor_tasks SET rounds = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id).bind(2, static_cast<std::int64_t>(rounds)).bind(3, now_ms());
  return statement->run();
}

Status task_set_summary(db::Connection& connection, std::string_view id, const std::optional<std::string>& summary) {
  return task_set_text(connection, "summary", id, summary);
}

// The conversation outlasts a reset to Pending, so passing nullopt here is how to drop it.
Status task_set_conversation(db::Connection& connection, std::string_view id,
                             const std::optional<std::string>& conversation_id) {
  return task_set_text(connection, "conversation_id", id, conversation_id);
}

}  // namespace zuvo::missions
