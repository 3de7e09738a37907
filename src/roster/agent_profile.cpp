/*
 * Reads and writes teammates in the agent_profiles table and renders them as JSON. Both read
 * functions select the same column list and pass each row through one converter, which also picks
 * up run figures computed from agent_runs. Both write functions bind checked fields and translate
 * a constraint failure into a name conflict. Database errors are returned to the caller, not
 * swallowed.
 */
#include "roster/agent_profile.hpp"

#include <string_view>

#include <sqlite3.h>

namespace zuvo::roster {

namespace {

// read_profile_row reads these by position, so a change in order or number must be made in both
// places. The query must name the table `p`. For a teammate without runs the count is 0 and the
// latest start is NULL.
constexpr std::string_view kProfileColumns =
    "p.id, p.name, p.role, p.engine, p.brief, p.folder, p.model, p.created_ms, p.updated_ms, "
    "(SELECT COUNT(*) FROM agent_runs r WHERE r.profile_id = p.id), "
    "(SELECT MAX(started_ms) FROM agent_runs r WHERE r.profile_id = p.id)";

// The statement must be standing on a row, that is, after a step() that gave true.
Result<AgentProfile> read_profile_row(const db::Statement& row) {
  // Column 10, the latest start, is left out because NULL is a normal value there.
  for (int column = 0; column <= 9; ++column) {
    if (row.is_null(column)) return fail(CommandError::db({0, "unexpected NULL in a teammate's row"}));
  }
  AgentProfile profile;
  profile.id = row.column_int(0);
  profile.name = row.column_text(1);
  profile.role = row.column_text(2);
  profile.engine = row.column_text(3);
  profile.brief = row.column_text(4);
  profile.folder = row.column_text(5);
  profile.model = row.column_text(6);
  profile.created_ms = row.column_int(7);
  profile.updated_ms = row.column_int(8);
  profile.run_count = static_cast<std::uint32_t>(row.column_int(9));
  profile.last_run_ms = row.column_optional_int(10);
  return profile;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const AgentProfile& profile) {
  out = nlohmann::ordered_json::object();
  out["id"] = profile.id;
  out["name"] = profile.name;
  out["role"] = profile.role;
  out["engine"] = profile.engine;
  out["brief"] = profile.brief;
  out["folder"] = profile.folder;
  out["model"] = profile.model;
  out["createdMs"] = profile.created_ms;
  out["updatedMs"] = profile.updated_ms;
  out["runCount"] = profile.run_count;
  // The key is written even without a run, as null, so the object has the same keys for each
  // teammate.
  out["lastRunMs"] = profile.last_run_ms ? nlohmann::ordered_json(*profile.last_run_ms) : nullptr;
}

Result<AgentProfile> profile_by_id(db::Connection& connection, std::int64_t id) {
  auto statement =
      connection.prepare("SELECT " + std::string(kProfileColumns) + " FROM agent_profiles p WHERE p.id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  // A step that succeeds without giving a row means that no teammate has this id, which is kept
  // apart from a database error above.
  if (!*row) return fail(CommandError::not_found("teammate " + std::to_string(id)));
  return read_profile_row(*statement);
}

Result<std::vector<AgentProfile>> list_profiles(db::Connection& connection) {
  auto statement = connection.prepare("SELECT " + std::string(kProfileColumns) +
                                      " FROM agent_profiles p ORDER BY p.name COLLATE NOCASE");
  if (!statement) return fail(std::move(statement.error()));
  std::vector<AgentProfile> out;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return out;
    auto profile = read_profile_row(*statement);
    // One unreadable row fails the whole list instead of being left out, so callers never get a
    // partial list.
    if (!profile) return fail(std::move(profile.error()));
    out.push_back(std::move(*profile));
  }
}

namespace {

// The one constraint a checked save can break is the unique name (compared without ASCII case).
CommandError save_error(CommandError error, const ProfileFields& fields) {
  // SQLite may report an extended code whose low byte is the primary one. SQLITE_CONSTRAINT_UNIQUE
  // is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
  if ((error.sqlite_code() & 0xFF) == SQLITE_CONSTRAINT) {
    return CommandError::already_exists("a teammate named " + fields.name + " already exists");
  }
  return error;
}

}  // namespace

Result<std::int64_t> profile_insert(db::Connection& connection, const ProfileFields& fields, std::int64_t now) {
  // ?7 is used twice, so a new teammate starts with equal creation and update times from a single
  // bind.
  auto statement = connection.prepare(
      "INSERT INTO agent_profiles (name, role, engine, brief, folder, model, created_ms, updated_ms) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
  if (!statement) return fail(std::move(statement.error()));
  auto ran = statement->bind(1, fields.name)
                 .bind(2, fields.role)
                 .bind(3, fields.engine)
                 .bind(4, fields.brief)
                 .bind(5, fields.folder)
                 .bind(6, fields.model)
                 .bind(7, now)
                 .run();
  if (!ran) return fail(save_error(std::move(ran.error()), fields));
  // SQLite keeps this value per connection, so it has to be read before another insert runs on the
  // same connection.
  return connection.last_insert_rowid();
}

// Overwrites all the editable fields, so the caller must pass unchanged ones too. The creation
// time is left as it was.
Status profile_update(db::Connection& connection, std::int64_t id, const ProfileFields& fields, std::int64_t now) {
  auto statement = connection.prepare(
      "UPDATE agent_profiles SET name = ?2, role = ?3, engine = ?4, brief = ?5, folder = ?6, model = ?7, "
      "updated_ms = ?8 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  auto ran = statement->bind(1, id)
                 .bind(2, fields.name)
                 .bind(3, fields.role)
                 .bind(4, fields.engine)
                 .bind(5, fields.brief)
                 .bind(6, fields.folder)
                 .bind(7, fields.model)
                 .bind(8, now)
                 .run();
  if (!ran) return fail(save_error(std::move(ran.error()), fields));
  // SQLite counts a matched row even when the new values equal the old ones, so zero means that
  // the id is absent. The count belongs to the latest change on the connection and must be read
  // right after the run.
  if (connection.changes() == 0) return fail(CommandError::not_found("teammate " + std::to_string(id)));
  return {};
}

// The number of removed rows is not looked at, so an unknown id gives success, unlike in
// profile_update.
Status profile_delete(db::Connection& connection, std::int64_t id) {
  auto statement = connection.prepare("DELETE FROM agent_profiles WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, id).run();
}

}  // namespace zuvo::roster
