/*
 * Creates one folder or one empty file and answers its FileStat, leaving it to the kernel to
 * refuse a taken name.
 */
#include "filesystem/create_entry.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/unique_fd.hpp"

namespace zuvo::filesystem {

Result<FileStat> create_dir(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return fail(io_error_at_errno(errno, path));
  return file_stat(path);
}

Result<FileStat> create_file(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) return fail(io_error_at_errno(errno, path));
  struct stat info {};
  // Reads the open descriptor, so the answer describes the file just created even if its name has
  // changed since.
  if (::fstat(fd.get(), &info) != 0) return fail(io_error_at_errno(errno, path));
  return file_stat_from(path, info);
}

}  // namespace zuvo::filesystem
