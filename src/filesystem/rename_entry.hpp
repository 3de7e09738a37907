// Renaming an entry in its own folder. The rename itself refuses an existing target, so an entry
// that appears between the check and the act is never replaced.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/command_error.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

// Whether giving `source` the path `target` only changes the letter case of its name (or nothing):
// same real folder, names equal after Unicode lower-casing, and no other entry bears the new name.
bool is_case_only_rename(const std::filesystem::path& source, const std::filesystem::path& target);

// `source` passed resolve_in_workspace_nofollow. Answers the new path.
Result<std::filesystem::path> rename_entry(workspace::Roots roots, const std::filesystem::path& source,
                                           std::string_view new_name);

// Moves `source` to `target` unless something exists there; a case-only change of the same entry
// (on a file system that ignores case) is let through. AlreadyExists naming the target otherwise.
// Other failures through io_error_at on the source, errno kept for the caller in `raw_errno`.
Status move_entry_no_replace(const std::filesystem::path& source, const std::filesystem::path& target,
                             int* raw_errno = nullptr);

}  // namespace zuvo::filesystem
