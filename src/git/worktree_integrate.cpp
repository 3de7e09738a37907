/*
 * Merges each worktree in turn onto a running tip that at first exists only as commits no branch
 * names. After the last id the review branch moves to that tip in one step, and then the review
 * folder is removed and added again at the new commit. A failure during the merges therefore
 * leaves the branch where it was, while a failure in the rebuild leaves it moved, with the new
 * commit already stored. The database lock is not held while git runs.
 */
#include "git/worktree_integrate.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "git/recorded_path.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_conflicts.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_entry.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"
#include "git/worktree_remove.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

// "0" * 40: update-ref then creates the branch only when it does not exist yet.
const std::string kNoCommit(40, '0');

// Shared by the merges of one call: `head` stays fixed for the final ref check, while `commit`
// moves on with each clean merge.
struct Tip {
  std::optional<std::string> head;  // the branch's commit when the call began
  std::string commit;
};

// One worktree merged onto `tip`, or the reason it was not; a git failure fails the whole call.
Result<std::optional<std::string>> merge_one(db::Database& database, const WorktreeMission& mission,
                                             const std::string& id, Tip& tip, IntegrationOutcome& outcome,
                                             RepoTrust trust) {
  fs::path repo(mission.repo_root);
  auto checked = check_worktree_entry(database, id, trust);
  // A failed check becomes a skip reason, so a removed or switched worktree does not stop the ids
  // after it.
  if (!checked) return std::optional(checked.error().message());
  const auto& row = checked->row;
  if (row.mission_id != mission.id) return std::optional<std::string>("belongs to another mission");
  // A stored snapshot id is not enough: the commit must still be in the repository to be merged.
  if (!row.snapshot_commit || !commit_exists(repo, *row.snapshot_commit, trust)) {
    return std::optional<std::string>("not collected yet");
  }
  const std::string& snapshot = *row.snapshot_commit;
  // This also catches an id given twice: after its first merge the snapshot is an ancestor of the
  // tip.
  auto contained = TRY(is_ancestor(repo, snapshot, tip.commit, trust));
  if (contained) return std::optional<std::string>(kAlreadyIntegrated);
  auto merged = TRY(merge_tree_conflicts(repo, tip.commit, snapshot, trust));
  if (!merged.files.empty()) {
    // No reason is returned, so the id appears under conflicts and not under skipped. The tip
    // stays put: with A clean and B in conflict, C is merged onto A's merge commit.
    outcome.conflicts.push_back({id, merged.files});
    return std::optional<std::string>();
  }
  std::vector<std::string> parents = {tip.commit, snapshot};
  auto commit =
      TRY(commit_tree(repo, merged.tree, parents, "zuvo: integrate " + row.owner + " (" + row.branch + ")", trust));
  tip.commit = commit;
  outcome.integrated.push_back(id);
  return std::optional<std::string>();
}

Status move_branch(db::Database& database, const WorktreeMission& mission, const fs::path& review_folder,
                   const Tip& tip, IntegrationOutcome& outcome, RepoTrust trust) {
  fs::path repo(mission.repo_root);
  auto entries = TRY(git_worktree_list(repo, trust));
  for (const auto& entry : entries) {
    // The review folder may have the branch checked out, since it is rebuilt afterwards. In any
    // other checkout the moved ref would make the unchanged files look like edits against the new
    // commit.
    if (entry.branch == mission.review_branch && !same_path(entry.path, review_folder)) {
      return fail(CommandError::conflict(mission.review_branch + " is checked out in " + entry.path +
                                         "; switch that checkout to another branch first (nothing was merged)"));
    }
  }
  // The last argument is the value the ref must still have, so git refuses when the branch has
  // moved since the call began, and commits added meanwhile are not dropped.
  std::vector<std::string> args = {"update-ref", "refs/heads/" + mission.review_branch, tip.commit,
                                   tip.head.value_or(kNoCommit)};
  TRY(require_success(run_git(repo, args, trust)));
  auto locked = database.lock();
  // The previous review path is stored again because the folder is not rebuilt yet;
  // rebuild_review_worktree stores the new one.
  TRY(set_review(*locked, mission.id, mission.review_path, tip.commit));
  outcome.review_commit = tip.commit;
  return {};
}

Status rebuild_review_worktree(db::Database& database, const WorktreeMission& mission, const fs::path& folder,
                               const std::string& tip, IntegrationOutcome& outcome, RepoTrust trust) {
  fs::path repo(mission.repo_root);
  // The review folder lies two levels below the data folder ("worktrees/<repo>/review-<id>").
  if (auto direct = refuse_link_along(folder, folder.parent_path().parent_path()); !direct) return direct;
  auto entries = TRY(git_worktree_list(repo, trust));
  std::string folder_text = workspace::path_text(folder);
  if (const auto* entry = worktree_entry_at(entries, folder)) {
    if (entry->branch != mission.review_branch) {
      return fail(CommandError::conflict(folder_text + " is not the review worktree ZUVOFORGE created (it is on " +
                                         entry_branch_text(*entry) + "); it is left alone"));
    }
    // Without --force git refuses to remove a worktree with changed or untracked files; edits made
    // in the review folder are lost here.
    std::vector<std::string> args = {"worktree", "remove", "--force", folder_text};
    TRY(require_success(run_git(repo, args, trust)));
  } else {
    std::error_code error;
    // Git does not list this path, but a leftover folder with files in it would make `worktree
    // add` fail.
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found && !error) {
      TRY(git_worktree_remove(repo, folder, trust));
      fs::remove_all(folder, error);
      if (error) return fail(io_error_at(error, folder));
    }
  }
  std::error_code made;
  fs::create_directories(folder.parent_path(), made);
  if (made) return fail(io_error_at(made, folder));
  std::vector<std::string> add = {"worktree", "add", "--quiet", folder_text, mission.review_branch};
  TRY(require_success(run_git(repo, add, trust)));
  // Resolved only now, because a canonical path needs the folder to exist.
  outcome.review_path = workspace::path_text(canonical_or_self(folder));
  outcome.review_commit = tip;
  auto locked = database.lock();
  return set_review(*locked, mission.id, outcome.review_path, tip);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const IntegrationOutcome& outcome) {
  out = nlohmann::ordered_json::object();
  out["missionId"] = outcome.mission_id;
  out["reviewBranch"] = outcome.review_branch;
  out["reviewCommit"] = optional_json(outcome.review_commit);
  out["reviewPath"] = optional_json(outcome.review_path);
  out["integrated"] = outcome.integrated;
  auto skipped = nlohmann::ordered_json::array();
  for (const auto& skip : outcome.skipped) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["id"] = skip.id;
    item["reason"] = skip.reason;
    skipped.push_back(std::move(item));
  }
  out["skipped"] = std::move(skipped);
  auto conflicts = nlohmann::ordered_json::array();
  for (const auto& conflict : outcome.conflicts) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["id"] = conflict.id;
    item["files"] = conflict.files;
    conflicts.push_back(std::move(item));
  }
  out["conflicts"] = std::move(conflicts);
}

Result<IntegrationOutcome> integrate_worktrees(db::Database& database, const fs::path& data_dir,
                                               std::string_view mission_id, std::span<const std::string> ids,
                                               RepoTrust trust) {
  TRY(validate_worktree_id(mission_id));
  auto found = TRY([&] {
    auto locked = database.lock();
    return worktree_mission_by_id(*locked, mission_id);
  }());
  const WorktreeMission& mission = found;
  fs::path repo(mission.repo_root);

  std::vector<std::string> args = {"rev-parse", "--verify", "--quiet", "refs/heads/" + mission.review_branch};
  auto current = TRY(run_git(repo, args, trust));
  Tip tip;
  // A nonzero status is taken as no review branch yet: `head` stays empty and the merges start
  // from the mission's base commit.
  if (current.status == 0) tip.head = trimmed_text(repair_utf8(current.stdout_bytes));
  tip.commit = tip.head.value_or(mission.base_commit);
  const std::string start = tip.commit;

  IntegrationOutcome outcome{mission.id, mission.review_branch, mission.review_commit, mission.review_path,
                             {}, {}, {}};
  for (const auto& id : ids) {
    auto skipped = TRY(merge_one(database, mission, id, tip, outcome, trust));
    if (skipped) outcome.skipped.push_back({id, *skipped});
  }
  auto review_folder = repo_worktrees_folder(data_dir, mission.repo_root) / ("review-" + mission.id);
  if (tip.commit != start) {
    if (auto moved = move_branch(database, mission, review_folder, tip, outcome, trust); !moved) {
      return fail(moved.error());
    }
  }
  // With nothing merged there is usually nothing to rebuild. The exception is a mission without a
  // stored review path whose branch is already past its base, as when an earlier call moved the
  // branch but failed to rebuild the folder; this call then finishes that work.
  if (outcome.integrated.empty() && (mission.review_path || tip.commit == mission.base_commit)) return outcome;
  if (auto rebuilt = rebuild_review_worktree(database, mission, review_folder, tip.commit, outcome, trust); !rebuilt) {
    return fail(rebuilt.error());
  }
  return outcome;
}

}  // namespace zuvo::git
