// The naming and path rules the worktree code shares: ids, the owner's part of a branch name, the
// folder of a repository under the data folder and how two paths compare. Paths compare as bytes:
// Linux names differ by case and "\" is an ordinary name character.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::git {

// 4 to 40 ASCII letters, digits or "-"; InvalidInput naming the id as received otherwise.
Status validate_worktree_id(std::string_view id);
// 8 lowercase hex digits from a fresh random UUID.
std::string new_short_id();
// The branch-safe form of an owner: lower-cased, runs of other characters as one "-", at most 24
// characters, "agent" when nothing is left.
std::string owner_slug(std::string_view owner);
// "<name part>-<8 hex digits of SHA-256 of the path key>".
std::string repo_folder_id(const std::filesystem::path& repo_root);
// The path as text without trailing "/" (the root stays "/").
std::string path_key(const std::filesystem::path& path);
// Both canonicalised where possible, then compared by key.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// `path` relative to `root` with "/" when it lies under it (whole components), else unchanged.
std::string repo_relative_path(const std::filesystem::path& root, std::string_view path);
// A folder (or a link to one) exists at `path` now.
bool is_existing_folder(const std::filesystem::path& path);
// The canonical form of a path, or the path itself when it cannot be resolved.
std::filesystem::path canonical_or_self(const std::filesystem::path& path);

}  // namespace zuvo::git
