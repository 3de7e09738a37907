// Folder trust: the user's decisions per folder, the trust a folder derives from them, and the
// combined trust of the open workspace.
//
// A folder's own decision counts; without one the nearest ancestor that has a decision decides,
// whichever way it went, so restricting a folder also covers everything below it even when a
// folder further up is trusted. Keys are the folder's path bytes exactly: on a case-sensitive file
// system two names that differ only in case are two folders with two decisions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/sqlite.hpp"
#include "workspace/paths.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::workspace {

std::string_view trust_name(WorkspaceTrust trust);

struct TrustStatus {
  std::vector<std::string> roots;
  WorkspaceTrust state = WorkspaceTrust::Undecided;
};

void to_json(nlohmann::ordered_json& out, const TrustStatus& status);

std::string workspace_trust_key(const std::filesystem::path& folder);
// The caller holds the database lock.
Result<std::optional<bool>> workspace_trust_lookup(db::Connection& connection, const std::string& key);
Result<WorkspaceTrust> workspace_trust_resolve(db::Connection& connection, const std::filesystem::path& folder);

// Undecided when any root is, else restricted when any root is, else trusted.
WorkspaceTrust combine_trust(WorkspaceTrust so_far, WorkspaceTrust root);

// The open workspace's combined trust; undecided without a workspace or when a lookup fails.
WorkspaceTrust workspace_trust(const WorkspaceState& workspace, db::Database& database);
Result<TrustStatus> workspace_trust_status(const WorkspaceState& workspace, db::Database& database);
// Writes a decision for every root; nothing else.
Status workspace_trust_record(db::Database& database, Roots roots, bool trusted);
// The user's decision for the open workspace: recorded for every root, audited, and answered with
// the status that follows. The command that calls it stops the language servers on a restriction.
Result<TrustStatus> workspace_trust_set(const WorkspaceState& workspace, db::Database& database, bool trusted);

}  // namespace zuvo::workspace
