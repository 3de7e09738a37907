// Commit queries and commits of the worktree code. `commit_tree` writes only an object: no ref,
// index or file changes, with the program's own identity whatever git's configuration says.
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

inline constexpr std::string_view kProgramCommitName = "ZUVOFORGE";
inline constexpr std::string_view kProgramCommitEmail = "zuvoforge@localhost";

// Whether the revision names a commit there; only a git that cannot run (or overran) is an error.
Result<bool> commit_presence(const std::filesystem::path& folder, std::string_view revision, RepoTrust trust);
// Never fails: anything but a commit of that repository reads as false.
bool commit_exists(const std::filesystem::path& folder, std::string_view revision, RepoTrust trust);
struct CommitShape {
  std::string tree;
  std::vector<std::string> parents;
  bool operator==(const CommitShape&) const = default;
};

// The tree and parents of each of `commits` that names a commit there, from one git run; anything
// else (not a full object name, absent, not a commit) is left out.
Result<std::map<std::string, CommitShape>> present_commits(const std::filesystem::path& folder,
                                                           std::span<const std::string> commits, RepoTrust trust);
// The tree of each of `commits` that names a commit there, from one git run; anything else (not a
// full object name, absent, not a commit) is left out.
Result<std::map<std::string, std::string>> present_commit_trees(const std::filesystem::path& folder,
                                                                std::span<const std::string> commits, RepoTrust trust);
// Whether `ancestor` is `descendant` or in its history; Git with git's message for anything else.
Result<bool> is_ancestor(const std::filesystem::path& folder, std::string_view ancestor, std::string_view descendant,
                         RepoTrust trust);
Result<std::string> commit_tree(const std::filesystem::path& folder, std::string_view tree,
                                std::span<const std::string> parents, std::string_view message, RepoTrust trust);

}  // namespace zuvo::git
