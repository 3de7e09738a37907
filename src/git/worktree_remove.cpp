/*
 * Removes worktrees from git and then marks their records. A removal runs its checks first, then
 * takes away the folder, then settles the branch, and updates the row last, so a failure on the
 * way leaves the row active and the call can be repeated. Pruning does the smaller job for folders
 * that have already vanished. The database lock is taken only around record access and is not held
 * while git runs.
 */
#include "git/worktree_remove.hpp"

#include <cstdlib>

#include "common/counted.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "git/nul_fields.hpp"
#include "git/recorded_path.hpp"
#include "git/repo.hpp"
#include "git/status.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_entry.hpp"
#include "git/worktree_index.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

// The changes of the worktree that its last snapshot does not hold, in git's order.
Result<std::vector<std::string>> unsaved_changes(const Worktree& row, const fs::path& repo,
                                                 const std::vector<GitFileStatus>& status, RepoTrust trust) {
  // With a snapshot that still exists in the repository, only differences from it count. Without
  // one, or when its commit is gone, every file in the status counts as unsaved.
  std::vector<std::string> paths;
  if (row.snapshot_commit && commit_exists(repo, *row.snapshot_commit, trust)) {
    // "^{tree}" turns the commit into its tree, so the diff below compares tree with tree.
    auto snapshot_tree = git_stdout(repo, {"rev-parse", *row.snapshot_commit + "^{tree}"}, trust);
    if (!snapshot_tree) return fail(snapshot_tree.error());
    auto current = worktree_changes_tree(row.path, trust);
    if (!current) return fail(current.error());
    // "-z" separates the names with NUL and leaves them unquoted, so spaces, quotes and newlines
    // in a name survive.
    std::vector<std::string> args = {"diff", "--name-only", "-z", trimmed_text(*snapshot_tree), *current};
    auto output = require_success(run_git(repo, args, trust));
    if (!output) return fail(output.error());
    for (auto path : nul_fields(output->stdout_bytes)) paths.emplace_back(path);
    return paths;
  }
  for (const auto& file : status) paths.push_back(repo_relative_path(row.path, file.path));
  return paths;
}

// The count covers all paths but only the first three are named: five changes give "5 uncommitted
// changes" and a list like "a, b, c". Expects at least one path.
CommandError unsaved_error(const Worktree& row, const std::vector<std::string>& paths) {
  auto n = paths.size();
  std::string listed;
  for (std::size_t i = 0; i < n && i < 3; ++i) listed += (i ? ", " : "") + paths[i];
  return CommandError::conflict(row.owner + " has " + std::to_string(n) + " uncommitted change" +
                                (n == 1 ? "" : "s") + " that no snapshot holds (" + listed +
                                "); collect it first, or remove it anyway and lose " + (n == 1 ? "it" : "them"));
}

// Ends in one of three ways: no such branch (nothing set), branch deleted, or branch kept with a
// reason. It must run after the worktree is gone, because git refuses to delete a branch that is
// checked out in one.
Result<WorktreeRemoval> settle_branch(const Worktree& row, const fs::path& repo, RepoTrust trust) {
  WorktreeRemoval removal{row.id, false, std::nullopt};
  // The full "refs/heads/" name keeps a tag with the same name from matching. A nonzero exit is
  // read as "no such branch", which also lets a repeated removal pass.
  std::vector<std::string> args = {"rev-parse", "--verify", "--quiet", "refs/heads/" + row.branch};
  auto tip = run_git(repo, args, trust);
  if (!tip) return fail(tip.error());
  if (tip->status != 0) return removal;
  // A tip still on the base commit means the branch has no commits of its own, so deleting it
  // loses nothing.
  if (trimmed_text(repair_utf8(tip->stdout_bytes)) == row.base_commit) {
    // "-D" is needed because "-d" also demands that the branch is merged into its upstream or
    // HEAD, and the base commit may be in neither.
    std::vector<std::string> del = {"branch", "-D", row.branch};
    if (auto deleted = require_success(run_git(repo, del, trust)); !deleted) return fail(deleted.error());
    removal.branch_deleted = true;
    return removal;
  }
  // Counts commits reachable from the branch but not from the base: with A as base and A-B-C on
  // the branch, the count is 2.
  auto count = git_stdout(repo, {"rev-list", "--count", row.base_commit + ".." + row.branch}, trust);
  if (!count) return fail(count.error());
  auto commits = std::strtoull(trimmed_text(*count).c_str(), nullptr, 10);
  removal.branch_kept = row.branch + " has " + counted(commits, "commit") + " of its own and is kept";
  return removal;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const WorktreeRemoval& removal) {
  out = nlohmann::ordered_json::object();
  out["id"] = removal.id;
  out["branchDeleted"] = removal.branch_deleted;
  out["branchKept"] = removal.branch_kept ? nlohmann::ordered_json(*removal.branch_kept) : nullptr;
}

// Both callers in this file use it when the folder is already missing, to drop git's entry for it.
// It looks at the exit status itself because one kind of failure counts as success.
Status git_worktree_remove(const fs::path& repo, const fs::path& worktree, RepoTrust trust) {
  std::vector<std::string> args = {"worktree", "remove", "--force", workspace::path_text(worktree)};
  auto output = run_git(repo, args, trust);
  if (!output) return fail(output.error());
  if (output->status == 0) return {};
  auto text = repair_utf8(output->stderr_bytes);
  // Matches git's English wording. This is what lets a removal be repeated after git has already
  // forgotten the worktree.
  if (text.find("is not a working tree") != std::string::npos) return {};
  return fail(CommandError::git(trimmed_text(text)));
}

Result<WorktreeRemoval> remove_worktree(db::Database& database, std::string_view id, bool force, RepoTrust trust) {
  if (auto valid = validate_worktree_id(id); !valid) return fail(valid.error());
  // The lambda limits the lock to the lookup; the row is a copy and stays usable while git runs.
  Result<Worktree> found = [&] {
    auto locked = database.lock();
    return worktree_by_id(*locked, id);
  }();
  if (!found) return fail(found.error());
  const Worktree& row = *found;
  if (row.state != "active") {
    return fail(CommandError::conflict("worktree " + std::string(id) + " was already removed"));
  }
  if (auto direct = refuse_link_along(row.path); !direct) return fail(direct.error());
  fs::path repo(row.repo_root);
  auto entries = git_worktree_list(repo, trust);
  if (!entries) return fail(entries.error());
  const auto* entry = worktree_entry_at(*entries, row.path);
  bool folder = is_existing_folder(row.path);
  // A folder that git does not list is refused, as is an entry on another branch. A missing folder
  // goes on whether or not git still lists it.
  if (!entry && folder) return fail(not_listed_error(row));
  if (entry && entry->branch != row.branch) return fail(other_branch_error(row, *entry));
  if (!folder) {
    if (auto dropped = git_worktree_remove(repo, row.path, trust); !dropped) return fail(dropped.error());
  } else {
    // Without "--force" git refuses a worktree with modified or untracked files. The flag is added
    // when the caller forces, or once the snapshot is found to hold every change. A clean worktree
    // is removed without it, so git still objects if a file changes after the status was read.
    bool with_force = force;
    if (!force) {
      auto status = git_status_read(row.path, trust);
      if (!status) return fail(status.error());
      if (!status->files.empty()) {
        auto unsaved = unsaved_changes(row, repo, status->files, trust);
        if (!unsaved) return fail(unsaved.error());
        if (!unsaved->empty()) return fail(unsaved_error(row, *unsaved));
        with_force = true;
      }
    }
    std::vector<std::string> args = {"worktree", "remove"};
    if (with_force) args.emplace_back("--force");
    args.push_back(row.path);
    if (auto removed = require_success(run_git(repo, args, trust)); !removed) return fail(removed.error());
  }
  auto removal = settle_branch(row, repo, trust);
  if (!removal) return fail(removal.error());
  // One lock covers both updates, and they come last: had git failed above, the row would still be
  // active.
  auto locked = database.lock();
  if (auto marked = mark_worktree_removed(*locked, row.id); !marked) return fail(marked.error());
  if (auto cleared = set_worktree_session(*locked, row.id, std::nullopt); !cleared) return fail(cleared.error());
  return removal;
}

// Returns 0 outside a repository. The first failure ends the run, but rows marked before it stay
// marked. Branches are not touched, unlike in remove_worktree.
Result<std::uint32_t> prune_worktrees(db::Database& database, const fs::path& folder, RepoTrust trust) {
  auto root = repo_root(folder, trust);
  if (!root) return fail(root.error());
  if (!*root) return 0u;
  Result<std::vector<Worktree>> rows = [&] {
    auto locked = database.lock();
    return worktrees_of_repo(*locked, workspace::path_text(**root));
  }();
  if (!rows) return fail(rows.error());
  std::uint32_t count = 0;
  for (const auto& row : *rows) {
    // A folder that only a link hides is not gone: it is left alone with its record.
    if (is_existing_folder(row.path) || !refuse_link_along(row.path)) continue;
    // Git's entry goes before the record is marked; if git fails, the row stays listed and the
    // next prune tries it again.
    if (auto dropped = git_worktree_remove(**root, row.path, trust); !dropped) return fail(dropped.error());
    auto locked = database.lock();
    if (auto marked = mark_worktree_removed(*locked, row.id); !marked) return fail(marked.error());
    ++count;
  }
  return count;
}

}  // namespace zuvo::git
