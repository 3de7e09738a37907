// Repository queries shared by the git commands: the top folder of a path's repository, whether it
// has a first commit, and paths as git expects them. Paths stay as git and the file system give
// them: "\" is an ordinary name character here and is never rewritten.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

// The top folder of the repository holding `path` (from the nearest existing folder upward), made
// canonical; none outside every repository.
// `path` itself when it is a folder, else its nearest parent that is; none when no parent is.
std::optional<std::filesystem::path> nearest_folder(const std::filesystem::path& path);
Result<std::optional<std::filesystem::path>> repo_root(const std::filesystem::path& path, RepoTrust trust);
// The repository's top folder, or Git "<folder> is not inside a git repository".
Result<std::filesystem::path> require_repo_root(const std::filesystem::path& folder, RepoTrust trust);
CommandError not_a_repository_error(const std::filesystem::path& folder);

Result<bool> has_head_commit(const std::filesystem::path& folder, RepoTrust trust);

// Each path relative to `root` with "/" separators; the root itself is "". Git "<path> is not
// inside repository <root>" at the first path outside.
Result<std::vector<std::string>> repo_relative_paths(const std::filesystem::path& root,
                                                     std::span<const std::filesystem::path> paths);
// ":(literal)<relative>", "." for the root itself: wildcard characters in names stay plain.
Result<std::vector<std::string>> literal_pathspecs(const std::filesystem::path& root,
                                                   std::span<const std::filesystem::path> paths);

// A path as git prints it (relative, "/" separators), joined to the root as text.
std::string git_path_to_native(const std::filesystem::path& root, std::string_view git_path);

}  // namespace zuvo::git
