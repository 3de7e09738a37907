// Staging, unstaging and discarding paths of one repository the workspace reaches. Every path goes
// to git as a literal pathspec, so "*", "?" and "[" in names are plain characters.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

// "add -A" of the paths: new, changed and deleted files alike.
Status git_stage_paths(std::span<const std::filesystem::path> roots, std::span<const std::string> paths,
                       RepoTrust trust);
// Back to HEAD's version in the index ("restore --staged"), or out of the index ("rm --cached") in
// a repository without commits; the working tree is untouched either way.
Status git_unstage_paths(std::span<const std::filesystem::path> roots, std::span<const std::string> paths,
                         RepoTrust trust);
// Tracked files get their index version back (staged changes survive); then each untracked entry,
// a link as the link, goes to the trash. The first failure ends the call; what was done stays.
Status git_discard_paths(std::span<const std::filesystem::path> roots, std::span<const std::string> tracked,
                         std::span<const std::string> untracked, RepoTrust trust);

}  // namespace zuvo::git
