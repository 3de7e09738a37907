// Which collected worktrees of a mission conflict, pair by pair, by git's tree-level merge: no
// working tree, index or ref is touched.
#pragma once

#include <filesystem>
#include <string>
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

// Locks the database only to read the mission and its worktrees.
Result<ConflictReport> mission_conflicts(db::Database& database, std::string_view mission_id, RepoTrust trust);

}  // namespace zuvo::git
