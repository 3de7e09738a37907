/*
 * Deletes one entry, or a whole folder tree from the leaves up. Anything but a folder is unlinked
 * straight away; a folder is emptied through descriptors, each level opened relative to its
 * parent's, and then removed by name from that parent. The first failure ends the walk.
 */
#include "filesystem/remove_path.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dir_stream.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

// Empties the folder open as `parent_fd`/`name` and removes it; errors name `shown`.
Status remove_folder_at(int parent_fd, const std::string& name, const fs::path& shown) {
  int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(io_error_at_errno(errno, shown));
  platform::DirStream dir(::fdopendir(fd));
  if (!dir) {
    int error = errno;
    ::close(fd);
    return fail(io_error_at_errno(error, shown));
  }
  // The names are gathered before anything is deleted, so the listing is not read while its folder
  // changes.
  std::vector<std::pair<std::string, bool>> children;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string child(entry->d_name);
    if (child == "." || child == "..") continue;
    bool is_dir = entry->d_type == DT_DIR;
    // Some file systems do not report a type; the entry is then asked itself, without following a
    // link.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(fd, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) is_dir = S_ISDIR(info.st_mode);
    }
    children.emplace_back(std::move(child), is_dir);
    // readdir returns null both at the end and on failure, and only an errno still at zero tells
    // the end.
    errno = 0;
  }
  if (errno != 0) return fail(io_error_at_errno(errno, shown));
  for (const auto& [child, is_dir] : children) {
    if (is_dir) {
      // ENOENT is forgiven only for the non-folders below: an entry already gone is as good as
      // removed.
      if (auto removed = remove_folder_at(fd, child, shown / child); !removed) return removed;
    } else if (::unlinkat(fd, child.c_str(), 0) != 0 && errno != ENOENT) {
      return fail(io_error_at_errno(errno, shown / child));
    }
  }
  // The stream owns `fd` since fdopendir, and the loop above works through it, so it is dropped
  // only now.
  dir.reset();
  if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) return fail(io_error_at_errno(errno, shown));
  return {};
}

}  // namespace

Status remove_path(const fs::path& path) {
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0) return fail(io_error_at_errno(errno, path));
  if (!S_ISDIR(own.st_mode)) {
    if (::unlink(path.c_str()) != 0) return fail(io_error_at_errno(errno, path));
    return {};
  }
  fs::path parent = path.parent_path();
  platform::UniqueFd parent_fd(::open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent_fd) return fail(io_error_at_errno(errno, path));
  return remove_folder_at(parent_fd.get(), path.filename().native(), path);
}

}  // namespace zuvo::filesystem
