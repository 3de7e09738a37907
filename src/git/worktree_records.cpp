/*
 * Runs the SQL for the two tables through prepared statements and turns rows into structs, and
 * structs into JSON. A lookup joins a shared column list into a SELECT, binds its values by
 * position, steps through the result and hands each row to a reader that picks columns by index.
 * The column lists in the header therefore fix one order that the readers and the INSERT value
 * lists must follow. Database errors and unreadable rows travel up as failed results.
 */
#include "git/worktree_records.hpp"

#include <array>

namespace zuvo::git {

namespace {

// The column text is pasted in as given, so a caller may pass a name or a phrase such as "of
// worktree_missions".
CommandError wrong_type(std::string_view column) {
  return CommandError::db({1, "unexpected value type in column " + std::string(column)});
}

// SQLite numbers parameters from 1, so params[0] fills ?1 and params[11] fills ?12. A value that
// is neither text nor number is the monostate and binds as NULL.
void bind_all(db::Statement& statement, std::span<const SqlValue> params) {
  int index = 1;
  for (const auto& value : params) {
    if (const auto* text = std::get_if<std::string>(&value)) statement.bind(index, *text);
    else if (const auto* number = std::get_if<std::int64_t>(&value)) statement.bind(index, *number);
    else statement.bind_null(index);
    ++index;
  }

}

// Only an absent value becomes NULL; an empty string stays text.
SqlValue optional_text(const std::optional<std::string>& value) {
  return value ? SqlValue(*value) : SqlValue(std::monostate{});
}

// For statements that return no rows. No row count comes back, so a caller that must know whether
// an id exists has to look it up first.
Status run(db::Connection& db, std::string_view sql, std::span<const SqlValue> params) {
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  bind_all(*statement, params);
  return statement->run();
}

// Reads every row or fails as a whole: one failed step or unreadable row drops the rows gathered
// so far. No match is a success with an empty vector.
template <typename Row, typename Reader>
Result<std::vector<Row>> query_all(db::Connection& db, std::string_view sql, std::span<const SqlValue> params,
                                   Reader reader) {
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  bind_all(*statement, params);
  std::vector<Row> rows;
  while (true) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return rows;
    // The reader must copy what it needs now, because the next step replaces the current row.
    auto row = reader(*statement);
    if (!row) return fail(std::move(row.error()));
    rows.push_back(std::move(*row));
  }
}

// The pieces are joined into the SQL unescaped. Callers here pass constants only and send values
// through ?n parameters; keep it that way.
std::string select(std::string_view columns, std::string_view table, std::string_view rest) {
  return "SELECT " + std::string(columns) + " FROM " + std::string(table) + " " + std::string(rest);
}

}  // namespace

// An ordered_json object keeps insertion order, so the assignments below set the order of the keys
// in the output.
void to_json(nlohmann::ordered_json& out, const Worktree& w) {
  out = nlohmann::ordered_json::object();
  out["id"] = w.id;
  out["repoRoot"] = w.repo_root;
  out["path"] = w.path;
  out["branch"] = w.branch;
  out["baseCommit"] = w.base_commit;
  out["owner"] = w.owner;
  // The key is present even without a session, with null as its value.
  out["sessionId"] = w.session_id ? nlohmann::ordered_json(*w.session_id) : nullptr;
  out["missionId"] = w.mission_id;
  out["state"] = w.state;
  out["snapshotCommit"] = optional_json(w.snapshot_commit);
  out["createdMs"] = w.created_ms;
  out["updatedMs"] = w.updated_ms;
}

// Four fields may be null here: baseBranch, objective, reviewPath and reviewCommit. Their keys are
// written all the same.
void to_json(nlohmann::ordered_json& out, const WorktreeMission& m) {
  out = nlohmann::ordered_json::object();
  out["id"] = m.id;
  out["repoRoot"] = m.repo_root;
  out["baseCommit"] = m.base_commit;
  out["baseBranch"] = optional_json(m.base_branch);
  out["objective"] = optional_json(m.objective);
  out["reviewBranch"] = m.review_branch;
  out["reviewPath"] = optional_json(m.review_path);
  out["reviewCommit"] = optional_json(m.review_commit);
  out["createdMs"] = m.created_ms;
  out["updatedMs"] = m.updated_ms;
}

// Works by column position, so the SELECT must begin with kWorktreeColumns in that order; columns
// after the twelfth are not looked at.
Result<Worktree> read_worktree_row(const db::Statement& row) {
  // Repeats the order of kWorktreeColumns and serves only the error text; a column added there
  // needs its place here too.
  static constexpr std::array<std::string_view, 12> kNames = {
      "id",    "repo_root", "path",  "branch",          "base_commit", "owner", "session_id", "mission_id",
      "state", "snapshot_commit", "created_ms", "updated_ms"};
  // Columns 6 and 9, session_id and snapshot_commit, are left out because they may be NULL. NULL
  // in one of the others fails the row instead of passing as an empty text or 0.
  for (int column : {0, 1, 2, 3, 4, 5, 7, 8, 10, 11}) {
    if (row.is_null(column)) return fail(wrong_type(kNames[static_cast<std::size_t>(column)]));
  }
  Worktree w;
  w.id = row.column_text(0);
  w.repo_root = row.column_text(1);
  w.path = row.column_text(2);
  w.branch = row.column_text(3);
  w.base_commit = row.column_text(4);
  w.owner = row.column_text(5);
  if (auto session = row.column_optional_int(6)) {
    // The database holds 64-bit numbers but a session id has 32 bits. Without this check the cast
    // would wrap: 4294967296 would become session 0 and -1 would become 4294967295.
    if (*session < 0 || *session > 0xFFFFFFFF) return fail(wrong_type("session_id"));
    w.session_id = static_cast<std::uint32_t>(*session);
  }
  w.mission_id = row.column_text(7);
  w.state = row.column_text(8);
  w.snapshot_commit = row.column_optional_text(9);
  w.created_ms = row.column_int(10);
  w.updated_ms = row.column_int(11);
  return w;
}

// The counterpart for kMissionColumns, again by position. Columns 3, 4, 6 and 7 may be NULL; for
// the others the error names the table, not the column.
Result<WorktreeMission> worktree_mission_read_row(const db::Statement& row) {
  for (int column : {0, 1, 2, 5, 8, 9}) {
    if (row.is_null(column)) return fail(wrong_type("of worktree_missions"));
  }
  WorktreeMission m;
  m.id = row.column_text(0);
  m.repo_root = row.column_text(1);
  m.base_commit = row.column_text(2);
  m.base_branch = row.column_optional_text(3);
  m.objective = row.column_optional_text(4);
  m.review_branch = row.column_text(5);
  m.review_path = row.column_optional_text(6);
  m.review_commit = row.column_optional_text(7);
  m.created_ms = row.column_int(8);
  m.updated_ms = row.column_int(9);
  return m;
}

// Steps once, so further matches are ignored; a query that can match several rows needs its own
// ORDER BY to make the choice definite.
Result<std::optional<Worktree>> worktree_query_one(db::Connection& db, std::string_view sql,
                                                   std::span<const SqlValue> params) {
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  bind_all(*statement, params);
  auto found = statement->step();
  if (!found) return fail(std::move(found.error()));
  // No match is a success holding an empty optional, which lets callers tell it from a database
  // failure.
  if (!*found) return std::optional<Worktree>();
  auto row = read_worktree_row(*statement);
  if (!row) return fail(std::move(row.error()));
  return std::optional(std::move(*row));
}

Result<std::vector<Worktree>> worktree_query_all(db::Connection& db, std::string_view sql,
                                                 std::span<const SqlValue> params) {
  return query_all<Worktree>(db, sql, params, read_worktree_row);
}

// The array follows kWorktreeColumns: session is params[6], so it binds to ?7, the seventh column.
// A new column must be added to the list, the array and the VALUES placeholders together.
Status insert_worktree(db::Connection& db, const Worktree& w) {
  // A default SqlValue holds the monostate and so binds NULL. The id is widened because the
  // variant's only number type is 64-bit; every 32-bit value fits.
  SqlValue session = w.session_id ? SqlValue(static_cast<std::int64_t>(*w.session_id)) : SqlValue();
  const SqlValue params[] = {w.id,         w.repo_root,  w.path,     w.branch,
                             w.base_commit, w.owner,     session,    w.mission_id,
                             w.state,       optional_text(w.snapshot_commit), w.created_ms, w.updated_ms};
  return run(db,
             "INSERT INTO worktrees (" + std::string(kWorktreeColumns) +
                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
             params);
}

// Same rule with ten columns in the order of kMissionColumns; review_branch, for example, is
// params[5] and binds to ?6.
Status insert_worktree_mission(db::Connection& db, const WorktreeMission& m) {
  const SqlValue params[] = {m.id,
                             m.repo_root,
                             m.base_commit,
                             optional_text(m.base_branch),
                             optional_text(m.objective),
                             m.review_branch,
                             optional_text(m.review_path),
                             optional_text(m.review_commit),
                             m.created_ms,
                             m.updated_ms};
  return run(db,
             "INSERT INTO worktree_missions (" + std::string(kMissionColumns) +
                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
             params);
}

// Does not filter on state, so a removed worktree is still found. remove_worktree relies on this
// to answer "already removed" rather than "not found".
Result<Worktree> worktree_by_id(db::Connection& db, std::string_view id) {
  const SqlValue params[] = {std::string(id)};
  auto found = worktree_query_one(db, select(kWorktreeColumns, "worktrees", "WHERE id = ?1"), params);
  // Two layers are checked in turn: the outer result for a database or row error, then the
  // optional inside it for a missing row.
  if (!found) return fail(std::move(found.error()));
  if (!*found) return fail(CommandError::not_found("worktree " + std::string(id) + " is not one ZUVOFORGE created"));
  return std::move(**found);
}

// Goes through query_all because worktree_query_one reads worktree rows only; the first row is the
// answer.
Result<WorktreeMission> worktree_mission_by_id(db::Connection& db, std::string_view id) {
  const SqlValue params[] = {std::string(id)};
  auto rows = query_all<WorktreeMission>(db, select(kMissionColumns, "worktree_missions", "WHERE id = ?1"), params,
                                         worktree_mission_read_row);
  if (!rows) return fail(std::move(rows.error()));
  if (rows->empty()) return fail(CommandError::not_found("mission " + std::string(id)));
  return std::move(rows->front());
}

// The root must be spelled as it was stored; prune_worktrees passes the text of the repository
// root it resolved.
Result<std::vector<Worktree>> worktrees_of_repo(db::Connection& db, std::string_view repo_root) {
  const SqlValue params[] = {std::string(repo_root)};
  return worktree_query_all(
      db, select(kWorktreeColumns, "worktrees", "WHERE repo_root = ?1 AND state <> 'removed' ORDER BY created_ms, id"),
      params);
}

// Filters and orders like worktrees_of_repo, so a mission's removed worktrees do not show up
// either.
Result<std::vector<Worktree>> worktrees_of_mission(db::Connection& db, std::string_view mission_id) {
  const SqlValue params[] = {std::string(mission_id)};
  return worktree_query_all(
      db, select(kWorktreeColumns, "worktrees", "WHERE mission_id = ?1 AND state <> 'removed' ORDER BY created_ms, id"),
      params);
}

// Missions carry no state, so every one of the repository is returned. With equal creation times
// the ids still ascend, which keeps the order stable.
Result<std::vector<WorktreeMission>> missions_of_repo(db::Connection& db, std::string_view repo_root) {
  const SqlValue params[] = {std::string(repo_root)};
  return query_all<WorktreeMission>(
      db, select(kMissionColumns, "worktree_missions", "WHERE repo_root = ?1 ORDER BY created_ms DESC, id"), params,
      worktree_mission_read_row);
}

// An empty session clears the column to NULL; remove_worktree ends with that.
Status set_worktree_session(db::Connection& db, std::string_view id, std::optional<std::uint32_t> session) {
  SqlValue value = session ? SqlValue(static_cast<std::int64_t>(*session)) : SqlValue();
  // The numbered placeholders tie values to array positions, not to their place in the SQL: the id
  // comes first here although ?1 stands last in the statement.
  const SqlValue params[] = {std::string(id), value, now_ms()};
  return run(db, "UPDATE worktrees SET session_id = ?2, updated_ms = ?3 WHERE id = ?1", params);
}

// Replaces the earlier snapshot id. snapshot_worktree reads this column again on its next run to
// link the new snapshot to the old one.
Status set_snapshot_commit(db::Connection& db, std::string_view id, std::string_view commit) {
  const SqlValue params[] = {std::string(id), std::string(commit), now_ms()};
  return run(db, "UPDATE worktrees SET snapshot_commit = ?2, updated_ms = ?3 WHERE id = ?1", params);
}

// Keeps the row and only changes its state: the repository and mission lists drop it, while a
// lookup by id still finds it.
Status mark_worktree_removed(db::Connection& db, std::string_view id) {
  // This text must stay the same as the 'removed' literal in the two list queries, or removed
  // worktrees would appear there again.
  const SqlValue params[] = {std::string(id), std::string("removed"), now_ms()};
  return run(db, "UPDATE worktrees SET state = ?2, updated_ms = ?3 WHERE id = ?1", params);
}

// Both review columns are written on each call, so an absent value erases the stored one. To
// change just one, pass the current value of the other.
Status set_review(db::Connection& db, std::string_view mission_id, const std::optional<std::string>& review_path,
                  const std::optional<std::string>& review_commit) {
  const SqlValue params[] = {std::string(mission_id), optional_text(review_path), optional_text(review_commit),
                             now_ms()};
  return run(db, "UPDATE worktree_missions SET review_path = ?2, review_commit = ?3, updated_ms = ?4 WHERE id = ?1",
             params);
}

}  // namespace zuvo::git
