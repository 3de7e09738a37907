// Git's own list of a repository's worktrees, and the check that a recorded worktree is still the
// one the program made before anything touches it.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/runner.hpp"
#include "git/worktree_records.hpp"

namespace zuvo::git {

struct GitWorktreeEntry {
  std::string path;
  std::optional<std::string> branch;  // none for a detached or bare entry
  std::string head;                   // the commit checked out; empty for a bare or unborn entry
  bool prunable = false;
};

// `git worktree list --porcelain -z`, the main worktree first; paths stay byte for byte.
Result<std::vector<GitWorktreeEntry>> git_worktree_list(const std::filesystem::path& repo, RepoTrust trust);
std::vector<GitWorktreeEntry> parse_worktree_list(std::string_view output);

// The first entry at the same place as `path`.
const GitWorktreeEntry* worktree_entry_at(std::span<const GitWorktreeEntry> entries,
                                          const std::filesystem::path& path);

// "<branch>" or "a detached HEAD".
std::string entry_branch_text(const GitWorktreeEntry& entry);

// The refusals of a recorded worktree that git no longer lists, or lists on another branch.
CommandError not_listed_error(const Worktree& row);
CommandError other_branch_error(const Worktree& row, const GitWorktreeEntry& entry);

struct CheckedWorktree {
  Worktree row;
  std::filesystem::path repo_root;
  std::string head;  // the worktree's commit as git listed it
};

// The id's form, its row (active), listed by git at its path, on its recorded branch; Conflict
// ending "it is left alone" otherwise.
Result<CheckedWorktree> check_worktree_entry(db::Database& database, std::string_view id, RepoTrust trust);

}  // namespace zuvo::git
