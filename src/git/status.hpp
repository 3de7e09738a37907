// A repository's branch, upstream, ahead and behind counts and changed paths, read from git's
// machine-readable status (porcelain v2, NUL-separated).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct GitFileStatus {
  std::string path;  // absolute
  std::optional<std::string> orig_path;  // renames and copies
  char32_t index = U'.';
  char32_t worktree = U'.';
  bool untracked = false;
  bool conflicted = false;
};

struct GitStatus {
  std::optional<std::string> repo_root;
  std::optional<std::string> branch;
  bool detached = false;
  std::optional<std::string> head_oid;
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<GitFileStatus> files;
};

// {path, origPath, index, worktree, untracked, conflicted}
void to_json(nlohmann::ordered_json& out, const GitFileStatus& file);
// {repoRoot, branch, detached, headOid, upstream, ahead, behind, files}
void to_json(nlohmann::ordered_json& out, const GitStatus& status);

// The records of `git status --porcelain=v2 --branch -z` for the repository at `root`; output that
// does not follow the format is skipped, never an error.
GitStatus parse_status(const std::filesystem::path& root, std::string_view output);

// The status of the repository holding `path`; the empty status (no repoRoot) outside every
// repository.
Result<GitStatus> git_status_read(const std::filesystem::path& path, RepoTrust trust);

// One status per repository the roots reach, in the order first reached; roots in no repository
// add nothing. The first failure is the answer.
Result<std::vector<GitStatus>> git_status_all(std::span<const std::filesystem::path> roots, RepoTrust trust);

}  // namespace zuvo::git
