// Which collected worktrees of a mission conflict, pair by pair, by git's tree-level merge: no
// working tree, index or ref is touched.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct MergeTreeOutcome {
  std::string tree;
  std::vector<std::string> files;  // conflicted paths, byte for byte; empty for a clean merge
};

struct ConflictPair {
  std::string a;
  std::string b;
  std::vector<std::string> files;
};

struct ConflictReport {
  std::string mission_id;
  std::vector<std::string> checked;
  std::vector<std::string> unchecked;
  std::vector<ConflictPair> pairs;
};

// {missionId, checked, unchecked, pairs: [{a, b, files}]}
void to_json(nlohmann::ordered_json& out, const ConflictReport& report);

// The NUL-separated output of merge-tree with -z: the tree, then the conflicted paths.
MergeTreeOutcome parse_merge_tree(std::string_view output, bool conflicted);
// Git for anything but a clean or conflicted merge with a tree, with git's message.
Result<MergeTreeOutcome> merge_tree_conflicts(const std::filesystem::path& folder, std::string_view a,
                                              std::string_view b, RepoTrust trust);

// Two commits, given by their full ids.
using CommitPair = std::pair<std::string, std::string>;

// The answer of merge-tree --stdin -z for `count` merges: each a status ("1" clean, "0"
// conflicted), the tree, the conflicted paths, and an empty field. None when it is not that.
std::optional<std::vector<MergeTreeOutcome>> parse_merge_tree_batch(std::string_view output, std::size_t count);
// The outcomes of merging each pair, in order, from one git run that reads the pairs from its
// standard input (one run a pair with a git that cannot). The first failure is the result.
Result<std::vector<MergeTreeOutcome>> merge_tree_pairs(const std::filesystem::path& folder,
                                                       std::span<const CommitPair> pairs, RepoTrust trust);

// Locks the database only to read the mission and its worktrees.
Result<ConflictReport> mission_conflicts(db::Database& database, std::string_view mission_id, RepoTrust trust);

}  // namespace zuvo::git
