/*
 * Stores a yes-or-no decision per folder and derives the trust of the open workspace from those
 * rows. Resolving climbs from a folder towards the file system's root until a row is found, and
 * the results of the roots are then folded into one state. Setting a decision records it, writes
 * an audit entry and then reads the status back from the table. The lookup and resolve functions
 * work on a connection the caller has locked; those that take the database lock it themselves.
 */
#include "workspace/trust.hpp"

#include "db/audit_log.hpp"
#include "db/durable_writes.hpp"

namespace zuvo::workspace {

std::string_view trust_name(WorkspaceTrust trust) {
  switch (trust) {
    case WorkspaceTrust::Trusted: return "trusted";
    case WorkspaceTrust::Restricted: return "restricted";
    case WorkspaceTrust::Undecided: return "undecided";
  }
  // Reached when the value is none of the enumerators; it then reads as undecided, not as trusted.
  return "undecided";
}

void to_json(nlohmann::ordered_json& out, const TrustStatus& status) {
  out = nlohmann::ordered_json::object();
  out["roots"] = status.roots;
  out["state"] = trust_name(status.state);
}

// Uses the raw bytes and not path_text, which replaces invalid bytes with U+FFFD and could give
// two different folders the same key.
std::string workspace_trust_key(const std::filesystem::path& folder) { return folder.native(); }

// Three outcomes are kept apart: an error, no row (an empty optional), and a row with its
// decision.
Result<std::optional<bool>> workspace_trust_lookup(db::Connection& connection, const std::string& key) {
  auto query = connection.prepare("SELECT trusted FROM workspace_trust WHERE path = ?1");
  if (!query) return fail(query.error());
  query->bind(1, key);
  auto row = query->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<bool>();
  return std::optional<bool>(query->column_int(0) != 0);
}

// With a single row for /a, the folder /a/b/c is looked up as /a/b/c, /a/b and then /a, whose
// decision is returned.
Result<WorkspaceTrust> workspace_trust_resolve(db::Connection& connection, const std::filesystem::path& folder) {
  std::filesystem::path current = folder;
  while (true) {
    auto decision = workspace_trust_lookup(connection, workspace_trust_key(current));
    if (!decision) return fail(decision.error());
    // The first star reaches the optional and the second the stored bool; testing just the first
    // would take a restriction for trust.
    if (*decision) return **decision ? WorkspaceTrust::Trusted : WorkspaceTrust::Restricted;
    auto parent = current.parent_path();
    // The parent of "/" is "/" itself, and the parent of a relative single name is empty; without
    // both tests the loop would not end.
    if (parent.empty() || parent == current) return WorkspaceTrust::Undecided;
    current = std::move(parent);
  }
}

WorkspaceTrust combine_trust(WorkspaceTrust so_far, WorkspaceTrust root) {
  if (so_far == WorkspaceTrust::Undecided || root == WorkspaceTrust::Undecided) return WorkspaceTrust::Undecided;
  if (so_far == WorkspaceTrust::Restricted || root == WorkspaceTrust::Restricted) return WorkspaceTrust::Restricted;
  return WorkspaceTrust::Trusted;
}

WorkspaceTrust workspace_trust(const WorkspaceState& workspace, db::Database& database) {
  auto roots = workspace.roots();
  if (!roots) return WorkspaceTrust::Undecided;
  auto held = database.lock();
  // Trusted is the neutral start: combining it with a root's trust gives that root's trust.
  WorkspaceTrust combined = WorkspaceTrust::Trusted;
  for (const auto& root : *roots) {
    auto trust = workspace_trust_resolve(*held, root);
    // A failed lookup ends as undecided, so a database error cannot grant trust.
    if (!trust) return WorkspaceTrust::Undecided;
    combined = combine_trust(combined, *trust);
  }
  return combined;
}

Result<TrustStatus> workspace_trust_status(const WorkspaceState& workspace, db::Database& database) {
  auto roots = workspace.require_roots();
  if (!roots) return fail(roots.error());
  TrustStatus status{{}, WorkspaceTrust::Trusted};
  // Held across the loop, so the roots are judged against one state of the table.
  auto db = database.lock();
  for (const auto& root : *roots) {
    auto trust = workspace_trust_resolve(*db, root);
    if (!trust) return fail(trust.error());
    status.state = combine_trust(status.state, *trust);
    status.roots.push_back(path_text(root));
  }
  return status;
}

Status workspace_trust_record(db::Database& database, Roots roots, bool trusted) {
  auto db = database.lock();
  // A folder the user stopped trusting must not come back trusted after a power cut.
  return db::durable_transaction(*db, [&]() -> Status {
    for (const auto& root : roots) {
      auto upsert = db->prepare(
          "INSERT INTO workspace_trust (path, trusted, updated_ms) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(path) DO UPDATE SET trusted = excluded.trusted, updated_ms = excluded.updated_ms");
      if (!upsert) return fail(upsert.error());
      if (auto done = upsert->bind(1, workspace_trust_key(root)).bind(2, trusted ? 1 : 0).bind(3, now_ms()).run();
          !done) {
        // The first failing root ends the work, and its error becomes the result of the
        // transaction body.
        return done;
      }
    }
    return {};
  });
}

Result<TrustStatus> workspace_trust_set(const WorkspaceState& workspace, db::Database& database, bool trusted) {
  auto roots = workspace.require_roots();
  if (!roots) return fail(roots.error());
  if (auto recorded = workspace_trust_record(database, *roots, trusted); !recorded) return fail(recorded.error());
  std::string target;
  // Several roots become one audit target, such as "/a;/b".
  for (const auto& root : *roots) target += (target.empty() ? "" : ";") + path_text(root);
  audit_log_write(database, trusted ? "workspace.trust" : "workspace.restrict", target);
  // The recording call has let go of its database lock by now, which matters because this call
  // takes the lock again.
  return workspace_trust_status(workspace, database);
}

}  // namespace zuvo::workspace
