// Removing an agent worktree the program made (refusing to lose work no snapshot holds unless
// forced), and marking rows whose folder vanished.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct WorktreeRemoval {
  std::string id;
  bool branch_deleted = false;
  std::optional<std::string> branch_kept;
};

// {id, branchDeleted, branchKept}
void to_json(nlohmann::ordered_json& out, const WorktreeRemoval& removal);

// "worktree remove --force"; a folder git no longer knows counts as removed.
Status git_worktree_remove(const std::filesystem::path& repo, const std::filesystem::path& worktree, RepoTrust trust);

// Every Conflict comes before the folder, git's list, the branch or the row is changed.
Result<WorktreeRemoval> remove_worktree(db::Database& database, std::string_view id, bool force, RepoTrust trust);

// Marks the rows of the folder's repository whose folder is gone; the number marked.
Result<std::uint32_t> prune_worktrees(db::Database& database, const std::filesystem::path& folder, RepoTrust trust);

}  // namespace zuvo::git
