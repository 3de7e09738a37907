/*
 * Keeps the recent-projects table through prepared SQLite statements with bound values. Recording
 * a project upserts its row and then trims older unpinned rows, so those cannot pile up as
 * workspaces are opened. Listing, pinning and removing work on the same rows, found by path text.
 * A failed prepare or step goes back to the caller as the error it produced.
 */
#include "workspace/recent.hpp"

namespace zuvo::workspace {

void to_json(nlohmann::ordered_json& out, const RecentProject& project) {
  out = nlohmann::ordered_json::object();
  out["path"] = project.path;
  out["name"] = project.name;
  out["lastOpenedMs"] = project.last_opened_ms;
  out["pinned"] = project.pinned;
}

Status recent_record(db::Connection& connection, const std::string& path, const std::string& name,
                     std::int64_t opened_ms) {
  // The conflict branch leaves out pinned, so reopening a pinned project renews its name and time
  // without losing the pin.
  auto upsert = connection.prepare(
      "INSERT INTO recent_projects (path, name, last_opened_ms) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(path) DO UPDATE SET name = excluded.name, last_opened_ms = excluded.last_opened_ms");
  if (!upsert) return fail(upsert.error());
  if (auto done = upsert->bind(1, path).bind(2, name).bind(3, opened_ms).run(); !done) return done;
  // Pinned rows are neither counted nor deleted: with 5 pinned and 31 unpinned rows, just the
  // oldest unpinned one goes.
  auto trim = connection.prepare(
      "DELETE FROM recent_projects WHERE pinned = 0 AND path NOT IN "
      "(SELECT path FROM recent_projects WHERE pinned = 0 ORDER BY last_opened_ms DESC LIMIT ?1)");
  if (!trim) return fail(trim.error());
  return trim->bind(1, kRecentUnpinnedKept).run();
}

Result<std::vector<RecentProject>> recent_list(db::Connection& connection) {
  auto query = connection.prepare(
      "SELECT path, name, last_opened_ms, pinned FROM recent_projects ORDER BY pinned DESC, last_opened_ms DESC");
  if (!query) return fail(query.error());
  std::vector<RecentProject> out;
  while (true) {
    auto row = query->step();
    if (!row) return fail(row.error());
    // A step that succeeds with false marks the end of the rows, which is not an error; an empty
    // table gives an empty list.
    if (!*row) break;
    out.push_back({query->column_text(0), query->column_text(1), query->column_int(2), query->column_int(3) != 0});
  }
  return out;
}

// Unpinning does not trim: the row counts towards the limit from the next recent_record on.
Status recent_pin(db::Connection& connection, const std::string& path, bool pinned) {
  auto update = connection.prepare("UPDATE recent_projects SET pinned = ?2 WHERE path = ?1");
  if (!update) return fail(update.error());
  return update->bind(1, path).bind(2, pinned ? 1 : 0).run();
}

Status recent_remove(db::Connection& connection, const std::string& path) {
  auto remove = connection.prepare("DELETE FROM recent_projects WHERE path = ?1");
  if (!remove) return fail(remove.error());
  return remove->bind(1, path).run();
}

}  // namespace zuvo::workspace
