/*
 * Finds which worktrees of a mission would conflict by merging their snapshot commits two by two
 * with git merge-tree. The mission and its worktrees are read under the database lock, snapshots
 * absent from the repository are set aside as unchecked, and the rest are paired and merged in one
 * batch run. If git refuses the batch option, the pairs are merged one run at a time. Outcomes
 * match their pairs by position, so the order must hold from the pairing to the report.
 */
#include "git/worktree_conflicts.hpp"

#include <algorithm>
#include <limits>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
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

// Without `conflicted` the fields after the tree are ignored. Empty output gives an outcome with
// an empty tree, which merge_tree_conflicts takes as a failure.
MergeTreeOutcome parse_merge_tree(std::string_view output, bool conflicted) {
  MergeTreeOutcome outcome;
  auto fields = nul_fields(output);
  if (fields.empty()) return outcome;
  outcome.tree = trimmed_text(fields.front());
  if (conflicted) outcome.files.assign(fields.begin() + 1, fields.end());
  return outcome;
}

// For count 1, "0", tree, "a.txt" and an empty field, each ended by a NUL, give one outcome with
// the file a.txt; "1", tree and an empty field give a clean one. The status digits are the reverse
// of merge-tree's exit codes, where 0 is clean and 1 is conflicted.
std::optional<std::vector<MergeTreeOutcome>> parse_merge_tree_batch(std::string_view output, std::size_t count) {
  std::size_t at = 0;
  // Every field, the empty one included, ends with a NUL.
  auto next = [&]() -> std::optional<std::string_view> {
    auto end = output.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;
    auto field = output.substr(at, end - at);
    at = end + 1;
    return field;
  };
  std::vector<MergeTreeOutcome> outcomes;
  while (outcomes.size() < count) {
    auto status = next();
    auto tree = next();
    if (!status || !tree || (*status != "0" && *status != "1") || tree->empty()) return std::nullopt;
    MergeTreeOutcome outcome{std::string(*tree), {}};
    while (true) {
      auto file = next();
      // Output that stops before the closing empty field is cut short, so the whole answer is
      // rejected and no partial file list gets out.
      if (!file) return std::nullopt;
      if (file->empty()) break;
      outcome.files.emplace_back(*file);
    }
    // "1" is a clean merge, which names no file.
    if (*status == "1" && !outcome.files.empty()) return std::nullopt;
    outcomes.push_back(std::move(outcome));
  }
  // Bytes left over after `count` merges mean the answers may not line up with the pairs asked
  // about.
  if (at != output.size()) return std::nullopt;
  return outcomes;
}

namespace {

// git before 2.38 refuses --write-tree, and before --stdin existed it refuses that, with these words.
bool option_refused(std::string_view text) {
  return text.find("unknown option") != std::string::npos || text.find("usage:") != std::string::npos;
}

// A refused option becomes advice on the git version; otherwise git's own words are kept, or the
// exit status when it said nothing.
CommandError merge_tree_error(const GitOutput& output) {
  auto text = trimmed_text(output.stderr_bytes);
  if (option_refused(text)) {
    return CommandError::git("conflict checks need git 2.38 or newer (git merge-tree --write-tree)");
  }
  if (text.empty()) text = "git exited with exit code: " + std::to_string(output.status);
  return CommandError::git(std::move(text));
}

}  // namespace

Result<MergeTreeOutcome> merge_tree_conflicts(const fs::path& folder, std::string_view a, std::string_view b,
                                              RepoTrust trust) {
  std::vector<std::string> args = {"merge-tree", "--write-tree", "--name-only", "--no-messages", "-z",
                                   std::string(a), std::string(b)};
  auto output = TRY(run_git(folder, args, trust));
  if (output.status == 0 || output.status == 1) {
    auto outcome = parse_merge_tree(output.stdout_bytes, output.status == 1);
    // Exit 1 without a tree is git refusing the revisions, not a conflict.
    if (!outcome.tree.empty()) return outcome;
  }
  return fail(merge_tree_error(output));
}

Result<std::vector<MergeTreeOutcome>> merge_tree_pairs(const fs::path& folder, std::span<const CommitPair> pairs,
                                                       RepoTrust trust) {
  std::vector<MergeTreeOutcome> outcomes;
  if (pairs.empty()) return outcomes;
  std::string input;
  // One merge a line, "a b"; git answers in the same order, which lets callers match outcomes by
  // index.
  for (const auto& [a, b] : pairs) input += a + " " + b + "\n";
  std::vector<std::string> args = {"merge-tree", "--stdin", "--write-tree", "--name-only", "--no-messages", "-z"};
  // Each merge keeps the time a run of its own would have.
  auto budget = std::min<std::uint64_t>(std::uint64_t{kGitTimeoutSecs} * pairs.size(),
                                        std::numeric_limits<std::uint32_t>::max());
  auto output =
      TRY(run_git_with(folder, args, trust, {.timeout_secs = static_cast<std::uint32_t>(budget), .input = input}));
  // With --stdin a conflict shows in the status field of its answer and not in the exit code, so
  // exit 0 covers conflicted merges too.
  if (output.status == 0) {
    auto parsed = parse_merge_tree_batch(output.stdout_bytes, pairs.size());
    if (!parsed) return fail(CommandError::git("git merge-tree --stdin gave an answer that could not be read"));
    return std::move(*parsed);
  }
  // Any other failure would meet the single runs as well, so just a refused option falls through
  // to them.
  if (!option_refused(output.stderr_bytes)) return fail(merge_tree_error(output));
  // A git without --stdin: one run a pair, which also names a git too old for --write-tree.
  for (const auto& [a, b] : pairs) {
    auto merged = TRY(merge_tree_conflicts(folder, a, b, trust));
    outcomes.push_back(std::move(merged));
  }
  return outcomes;
}

Result<ConflictReport> mission_conflicts(db::Database& database, std::string_view mission_id, RepoTrust trust) {
  TRY(validate_worktree_id(mission_id));
  WorktreeMission mission;
  std::vector<Worktree> worktrees;
  {
    auto locked = database.lock();
    mission = TRY(worktree_mission_by_id(*locked, mission_id));
    worktrees = TRY(worktrees_of_mission(*locked, mission_id));
  }
  fs::path repo(mission.repo_root);
  ConflictReport report{mission.id, {}, {}, {}};
  std::vector<std::string> snapshots;
  for (const auto& worktree : worktrees) {
    if (worktree.snapshot_commit) snapshots.push_back(*worktree.snapshot_commit);
  }
  auto present = TRY(present_commit_trees(repo, snapshots, trust));
  std::vector<std::pair<std::string, std::string>> candidates;
  for (const auto& worktree : worktrees) {
    // A worktree never collected has no snapshot, and a recorded snapshot may be gone from the
    // repository; both are reported as unchecked, since leaving them out would look like no
    // conflict.
    if (worktree.snapshot_commit && present.contains(*worktree.snapshot_commit)) {
      report.checked.push_back(worktree.id);
      candidates.emplace_back(worktree.id, *worktree.snapshot_commit);
    } else {
      report.unchecked.push_back(worktree.id);
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> order;
  std::vector<CommitPair> commits;
  // Each unordered pair is taken once: three candidates give (0,1), (0,2) and (1,2). Fewer than
  // two give no pairs, and merge_tree_pairs then returns without running git.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      order.emplace_back(i, j);
      commits.emplace_back(candidates[i].second, candidates[j].second);
    }
  }
  auto merged = TRY(merge_tree_pairs(repo, commits, trust));
  // merge_tree_pairs returns exactly one outcome a pair when it succeeds, so merged[k] is the
  // merge of order[k]. Clean pairs are left out of the report.
  for (std::size_t k = 0; k < order.size(); ++k) {
    auto& files = merged[k].files;
    auto [i, j] = order[k];
    if (!files.empty()) report.pairs.push_back({candidates[i].first, candidates[j].first, std::move(files)});
  }
  return report;
}

}  // namespace zuvo::git
