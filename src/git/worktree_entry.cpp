/*
 * Turns git's porcelain output into entries and tests a stored worktree row against them. The
 * check goes from cheap to costly: the id's form, then the database row, then git's list, and the
 * database lock is held only while the row is read. On success the row, the repository path and
 * the listed head are handed back together, so a caller need not ask git for them again.
 */
#include "git/worktree_entry.hpp"

#include "common/try.hpp"
#include "git/nul_fields.hpp"
#include "git/worktree_names.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

std::vector<GitWorktreeEntry> parse_worktree_list(std::string_view output) {
  std::vector<GitWorktreeEntry> entries;
  // The entry being filled. It is pushed only when the next "worktree " field or the end of the
  // output closes it, which is why the last one needs the push after the loop.
  std::optional<GitWorktreeEntry> open;
  for (auto line : nul_fields(output)) {
    if (line.starts_with("worktree ")) {
      if (open) entries.push_back(std::move(*open));
      open = GitWorktreeEntry{std::string(line.substr(9)), std::nullopt, {}, false};
    } else if (open && line.starts_with("HEAD ")) {
      open->head = std::string(line.substr(5));
    } else if (open && line.starts_with("branch ")) {
      auto branch = line.substr(7);
      // "refs/heads/zuvo/a" becomes "zuvo/a", the short form that stored rows are compared with;
      // any other ref keeps its full name.
      if (branch.starts_with("refs/heads/")) branch.remove_prefix(11);
      open->branch = std::string(branch);
    } else if (open && line.starts_with("prunable")) {
      open->prunable = true;
    }
  }
  if (open) entries.push_back(std::move(*open));
  return entries;
}

Result<std::vector<GitWorktreeEntry>> git_worktree_list(const fs::path& repo, RepoTrust trust) {
  std::vector<std::string> args = {"worktree", "list", "--porcelain", "-z"};
  auto output = TRY(require_success(run_git(repo, args, trust)));
  return parse_worktree_list(output.stdout_bytes);
}

const GitWorktreeEntry* worktree_entry_at(std::span<const GitWorktreeEntry> entries, const fs::path& path) {
  for (const auto& entry : entries) {
    if (same_path(entry.path, path)) return &entry;
  }
  return nullptr;
}

std::string entry_branch_text(const GitWorktreeEntry& entry) { return entry.branch.value_or("a detached HEAD"); }

CommandError not_listed_error(const Worktree& row) {
  return CommandError::conflict(row.path + " is no longer a worktree of " + row.repo_root + "; it is left alone");
}

CommandError other_branch_error(const Worktree& row, const GitWorktreeEntry& entry) {
  return CommandError::conflict(row.path + " is not the worktree ZUVOFORGE created: it is on " +
                                entry_branch_text(entry) + " instead of " + row.branch + "; it is left alone");
}

Result<CheckedWorktree> check_worktree_entry(db::Database& database, std::string_view id, RepoTrust trust) {
  TRY(validate_worktree_id(id));
  auto row = TRY([&] {
    auto locked = database.lock();
    return worktree_by_id(*locked, id);
  }());
  if (row.state != "active") return fail(CommandError::conflict("worktree " + std::string(id) + " was removed"));
  fs::path repo(row.repo_root);
  auto entries = TRY(git_worktree_list(repo, trust));
  const auto* entry = worktree_entry_at(entries, row.path);
  if (!entry) return fail(not_listed_error(row));
  // A detached entry has no branch, and that never equals the stored name, so it is refused too.
  if (entry->branch != row.branch) return fail(other_branch_error(row, *entry));
  return CheckedWorktree{std::move(row), std::move(repo), entry->head};
}

}  // namespace zuvo::git
