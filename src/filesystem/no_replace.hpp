// Renames that never replace: the existence test and the rename are one system call, so an entry
// created by someone else in between is never overwritten.
#pragma once

#include <expected>
#include <filesystem>

namespace zuvo::filesystem {

// renameat2(RENAME_NOREPLACE); errno on failure (EEXIST when the target exists, EXDEV across file
// systems). On a file system without the flag, a non-folder is moved with link(2)+unlink(2), which
// refuses an existing target just as atomically.
std::expected<void, int> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zuvo::filesystem
