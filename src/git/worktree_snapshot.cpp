/*
 * Turns the current files of a worktree into a commit, points a ref and the database row at it,
 * and reports what changed since the base commit. The collection lock is taken before the stored
 * snapshot is read again, so each run builds on the one before. Git writes the commit and ref
 * first and the row follows. The file list is computed on a second thread meanwhile.
 */
#include "git/worktree_snapshot.hpp"

#include <algorithm>
#include <future>

#include "common/try.hpp"
#include "git/nul_fields.hpp"
#include "git/worktree_collect_index.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_entry.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

void to_json(nlohmann::ordered_json& out, const ChangedFile& file) {
  out = nlohmann::ordered_json::object();
  out["path"] = file.path;
  // Made a one-letter string because the JSON library would write a plain char as a number.
  out["status"] = std::string(1, file.status);
  out["origPath"] = file.orig_path ? nlohmann::ordered_json(*file.orig_path) : nullptr;
}

void to_json(nlohmann::ordered_json& out, const WorktreeSnapshot& snapshot) {
  out = nlohmann::ordered_json::object();
  out["id"] = snapshot.id;
  out["commit"] = snapshot.commit;
  out["files"] = snapshot.files;
}

// Each entry is a status and one path, or two paths for a rename or copy. "M", "a.c", "R100",
// "b.c", "c.c" gives a.c modified and c.c renamed from b.c; the score 100 is dropped.
std::vector<ChangedFile> parse_name_status(std::string_view output) {
  auto fields = nul_fields(output);
  std::vector<ChangedFile> files;
  for (std::size_t i = 0; i < fields.size();) {
    char status = fields[i++].front();
    bool two_paths = status == 'R' || status == 'C';
    if (i + (two_paths ? 2 : 1) > fields.size()) break;
    ChangedFile file;
    file.status = status;
    // Git prints the old path before the new one, so this read must come first.
    if (two_paths) file.orig_path = std::string(fields[i++]);
    file.path = std::string(fields[i++]);
    files.push_back(std::move(file));
  }
  return files;
}

// Both ends may be commits or trees; snapshot_worktree passes a commit and a tree.
Result<std::vector<ChangedFile>> changed_files(const fs::path& folder, std::string_view from, std::string_view to,
                                               RepoTrust trust) {
  std::vector<std::string> args = {"diff", "--name-status", "-M", "-z", std::string(from), std::string(to)};
  auto output = TRY(require_success(run_git(folder, args, trust)));
  return parse_name_status(output.stdout_bytes);
}

Result<WorktreeSnapshot> snapshot_worktree(db::Database& database, std::string_view id, RepoTrust trust) {
  auto checked = TRY(check_worktree_entry(database, id, trust));
  auto& row = checked.row;
  const auto& repo = checked.repo_root;
  fs::path folder(row.path);
  // Held to the end: collections of one worktree take turns.
  auto collection_turn = TRY(lock_collection(folder));
  // A collection that held the lock may have moved the snapshot since the row was read.
  {
    auto locked = database.lock();
    auto current = TRY(worktree_by_id(*locked, row.id));
    row.snapshot_commit = current.snapshot_commit;
  }
  const std::string& head = checked.head;
  std::vector<std::string> asked = {head};
  if (row.snapshot_commit) asked.push_back(*row.snapshot_commit);
  auto commits = TRY(present_commits(repo, asked, trust));
  auto head_commit = commits.find(head);
  if (head_commit == commits.end()) return fail(CommandError::git(row.path + " has no commit checked out"));
  const std::string& head_tree = head_commit->second.tree;
  std::optional<std::string> previous;
  // A recorded snapshot whose commit is no longer in the repository is treated as if there were
  // none.
  if (row.snapshot_commit && commits.contains(*row.snapshot_commit)) previous = row.snapshot_commit;
  // A previous snapshot outside HEAD's history becomes a second parent, so no collected work is
  // left unreachable. One made on this HEAD is its child, so cannot be in its history.
  bool previous_in_head = true;
  if (previous && *previous != head) {
    const auto& parents = commits.at(*previous).parents;
    if (std::ranges::find(parents, head) != parents.end()) {
      previous_in_head = false;
    } else {
      previous_in_head = TRY(is_ancestor(repo, *previous, head, trust));
    }
  }
  auto tree = TRY(collected_tree(folder, head, trust));
  // The changes compare trees, so they need not wait for the commit.
  auto files = std::async(std::launch::async, [&] { return changed_files(repo, row.base_commit, tree, trust); });

  std::string snapshot = head;
  // With no changes and no earlier work to keep, HEAD itself is the snapshot. If the files equal
  // HEAD but an older snapshot lies outside its history, a commit is still made to hold that one
  // as second parent.
  if (tree != head_tree || !previous_in_head) {
    std::vector<std::string> parents = {head};
    if (!previous_in_head) parents.push_back(*previous);
    auto made =
        TRY(commit_tree(repo, tree, parents, "zuvo: snapshot of " + row.owner + " (" + row.branch + ")", trust));
    snapshot = std::move(made);
  }
  // The ref is set before the row, so a commit the row names is already protected from git's
  // garbage collection.
  std::vector<std::string> update = {"update-ref", "refs/zuvo/snapshots/" + row.id, snapshot};
  TRY(require_success(run_git(repo, update, trust)));
  {
    auto locked = database.lock();
    TRY(set_snapshot_commit(*locked, row.id, snapshot));
  }
  // A failed diff surfaces only here, when the ref and the row already hold the new snapshot.
  auto changed = TRY(files.get());
  return WorktreeSnapshot{row.id, snapshot, std::move(changed)};
}

}  // namespace zuvo::git
