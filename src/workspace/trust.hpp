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

#include "app/app_state.hpp"
#include "app/sqlite.hpp"
#include "workspace/paths.hpp"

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

Result<TrustStatus> workspace_trust_status(AppState& state);
// Writes a decision for every root; the caller stops language servers and audits.
Status workspace_trust_record(AppState& state, Roots roots, bool trusted);

}  // namespace zuvo::workspace
