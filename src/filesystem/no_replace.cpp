/*
 * Renames without replacing, and where the kernel or file system refuses the flag, moves a
 * non-folder by giving it a second name and dropping the first.
 */
#include "filesystem/no_replace.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo::filesystem {

std::expected<void, int> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  if (error != EINVAL && error != ENOSYS) return std::unexpected(error);
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return std::unexpected(errno);
  // Folders cannot be hard-linked, so the first error is what the caller gets.
  if (S_ISDIR(info.st_mode)) return std::unexpected(error);
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
  if (::unlink(from.c_str()) != 0) {
    // The unlink that takes the new name back may overwrite errno.
    int unlink_error = errno;
    ::unlink(to.c_str());
    return std::unexpected(unlink_error);
  }
  return {};
}

}  // namespace zuvo::filesystem
