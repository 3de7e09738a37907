#include "git/worktree_conflicts.hpp"

#include "git/nul_fields.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

void to_json(nlohmann::ordered_json& out, const ConflictReport& report) {
  out = nlohmann::ordered_json::object();
  out["missionId"] = report.mission_id;
  out["checked"] = report.checked;
  out["unchecked"] = report.unchecked;
  auto pairs = nlohmann::ordered_json::array();
  for (const auto& pair : report.pairs) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["a"] = pair.a;
    item["b"] = pair.b;
    item["files"] = pair.files;
    pairs.push_back(std::move(item));
  }
  out["pairs"] = std::move(pairs);
}

MergeTreeOutcome parse_merge_tree(std::string_view output, bool conflicted) {
  MergeTreeOutcome outcome;
  auto fields = nul_fields(output);
  if (fields.empty()) return outcome;
  outcome.tree = trim_text(fields.front());
  if (conflicted) outcome.files.assign(fields.begin() + 1, fields.end());
  return outcome;
}

Result<MergeTreeOutcome> merge_tree_conflicts(const fs::path& folder, std::string_view a, std::string_view b,
                                              RepoTrust trust) {
  std::vector<std::string> args = {"merge-tree", "--write-tree", "--name-only", "--no-messages", "-z",
                                   std::string(a), std::string(b)};
  auto output = run_git(folder, args, trust);
  if (!output) return fail(output.error());
  if (output->status == 0 || output->status == 1) {
    auto outcome = parse_merge_tree(output->stdout_bytes, output->status == 1);
    // Exit 1 without a tree is git refusing the revisions, not a conflict.
    if (!outcome.tree.empty()) return outcome;
  }
  auto text = trim_text(output->stderr_bytes);
  if (text.find("unknown option") != std::string::npos || text.find("usage:") != std::string::npos) {
    return fail(CommandError::git("conflict checks need git 2.38 or newer (git merge-tree --write-tree)"));
  }
  if (text.empty()) text = "git exited with exit code: " + std::to_string(output->status);
  return fail(CommandError::git(std::move(text)));
}

Result<ConflictReport> mission_conflicts(db::Database& database, std::string_view mission_id, RepoTrust trust) {
  if (auto valid = validate_worktree_id(mission_id); !valid) return fail(valid.error());
  WorktreeMission mission;
  std::vector<Worktree> worktrees;
  {
    auto locked = database.lock();
    auto found = worktree_mission_by_id(*locked, mission_id);
    if (!found) return fail(found.error());
    mission = std::move(*found);
    auto rows = worktrees_of_mission(*locked, mission_id);
    if (!rows) return fail(rows.error());
    worktrees = std::move(*rows);
  }
  fs::path repo(mission.repo_root);
  ConflictReport report{mission.id, {}, {}, {}};
  std::vector<std::string> snapshots;
  for (const auto& worktree : worktrees) {
    if (worktree.snapshot_commit) snapshots.push_back(*worktree.snapshot_commit);
  }
  auto present = present_commit_trees(repo, snapshots, trust);
  if (!present) return fail(present.error());
  std::vector<std::pair<std::string, std::string>> candidates;
  for (const auto& worktree : worktrees) {
    if (worktree.snapshot_commit && present->contains(*worktree.snapshot_commit)) {
      report.checked.push_back(worktree.id);
      candidates.emplace_back(worktree.id, *worktree.snapshot_commit);
    } else {
      report.unchecked.push_back(worktree.id);
    }
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      auto merged = merge_tree_conflicts(repo, candidates[i].second, candidates[j].second, trust);
      if (!merged) return fail(merged.error());
      if (!merged->files.empty()) report.pairs.push_back({candidates[i].first, candidates[j].first, merged->files});
    }
  }
  return report;
}

}  // namespace zuvo::git
