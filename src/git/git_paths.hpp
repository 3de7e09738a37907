// The path rule of the git commands that name workspace files: like the file commands' rule, but
// a file that no longer exists on disk is accepted when it lies under a root, so that a deleted
// file can still be shown, staged or restored. A final link is taken as the link itself.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/command_error.hpp"

namespace zuvo::git {

// InvalidInput "no paths given" for an empty list; the first failure ends the call.
Result<std::vector<std::filesystem::path>> resolve_git_paths(std::span<const std::filesystem::path> roots,
                                                            std::span<const std::string> paths);

// The folder whose repository a resolved file belongs to: its parent (the path itself at "/").
std::filesystem::path owning_folder(const std::filesystem::path& file);

}  // namespace zuvo::git
