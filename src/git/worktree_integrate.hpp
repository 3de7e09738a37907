// Merging collected snapshots into a mission's review branch, in the order given, by tree-level
// merges and one ref update, then rebuilding the review worktree on the new tip.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

inline constexpr std::string_view kAlreadyIntegrated = "already integrated";

struct SkippedWorktree {
  std::string id;
  std::string reason;
};

struct WorktreeConflict {
  std::string id;
  std::vector<std::string> files;
};

struct IntegrationOutcome {
  std::string mission_id;
  std::string review_branch;
  std::optional<std::string> review_commit;
  std::optional<std::string> review_path;
  std::vector<std::string> integrated;
  std::vector<SkippedWorktree> skipped;
  std::vector<WorktreeConflict> conflicts;
};

// {missionId, reviewBranch, reviewCommit, reviewPath, integrated, skipped, conflicts}
void to_json(nlohmann::ordered_json& out, const IntegrationOutcome& outcome);

// Locks the database itself; the caller must not hold it.
Result<IntegrationOutcome> integrate_worktrees(db::Database& database, const std::filesystem::path& data_dir,
                                               std::string_view mission_id, std::span<const std::string> ids,
                                               RepoTrust trust);

}  // namespace zuvo::git
