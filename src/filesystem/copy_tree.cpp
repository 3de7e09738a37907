#include "filesystem/copy_tree.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/utf8.hpp"
#include "filesystem/fd_io.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

Result<std::vector<std::string>> folder_names(const fs::path& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return fail(io_error_at_errno(errno, folder));
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return fail(io_error_at_errno(errno, folder));
  return names;
}

std::expected<void, int> copy_bytes(int from, int to) {
  while (true) {
    ssize_t sent = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (sent == 0) return {};
    if (sent > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::unexpected(errno);
    break;
  }
  // File systems without copy_file_range: plain reads and writes from where it stopped.
  std::string buffer(1 << 20, '\0');
  off_t offset = ::lseek(to, 0, SEEK_CUR);
  while (true) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(errno);
    if (got == 0) return {};
    if (auto put = write_all_at(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                                static_cast<std::uint64_t>(offset));
        !put) {
      return put;
    }
    offset += got;
  }
}

Status copy_regular_file(const fs::path& source, const fs::path& target) {
  auto opened = open_regular_for_reading(source);
  if (!opened) return fail(opened.error());
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                opened->info.st_mode & 0777));
  if (!out) return fail(io_error_at_errno(errno, target));
  if (auto copied = copy_bytes(opened->fd.get(), out.get()); !copied) {
    return fail(io_error_at_errno(copied.error(), source));
  }
  return {};
}

}  // namespace

std::string copy_candidate(const std::string& name, bool is_folder, unsigned index) {
  if (index == 0) return name;
  std::string stem = name;
  std::string extension;
  auto dot = name.rfind('.');
  if (!is_folder && dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  if (index == 1) return stem + " copy" + extension;
  return stem + " copy " + std::to_string(index) + extension;
}

Status check_copy_links(const fs::path& item, workspace::Roots roots) {
  struct stat own {};
  if (::lstat(item.c_str(), &own) != 0) return fail(io_error_at_errno(errno, item));
  if (S_ISLNK(own.st_mode)) {
    auto shown = workspace::path_text(item);
    std::error_code error;
    auto real = fs::canonical(item, error);
    if (error) return fail(CommandError::invalid_input("refusing to copy broken link: " + shown));
    if (fs::is_directory(real, error)) {
      return fail(CommandError::invalid_input("refusing to copy linked folder: " + shown));
    }
    if (!workspace::containing_root(roots, real)) {
      return fail(CommandError::invalid_input("refusing to copy " + shown + ": it links to a file outside the workspace"));
    }
    return {};
  }
  if (!S_ISDIR(own.st_mode)) return {};
  auto names = folder_names(item);
  if (!names) return fail(names.error());
  for (const auto& name : *names) {
    if (auto checked = check_copy_links(item / name, roots); !checked) return checked;
  }
  return {};
}

Status copy_tree(const fs::path& source, const fs::path& target) {
  struct stat own {};
  if (::lstat(source.c_str(), &own) != 0) return fail(io_error_at_errno(errno, source));
  if (S_ISLNK(own.st_mode)) {
    struct stat pointed {};
    if (::stat(source.c_str(), &pointed) == 0 && S_ISDIR(pointed.st_mode)) {
      return fail(CommandError::invalid_input("refusing to copy linked folder: " + workspace::path_text(source)));
    }
    return copy_regular_file(source, target);
  }
  if (!S_ISDIR(own.st_mode)) return copy_regular_file(source, target);
  if (::mkdir(target.c_str(), (own.st_mode & 0777) | S_IRWXU) != 0) return fail(io_error_at_errno(errno, target));
  auto names = folder_names(source);
  if (!names) return fail(names.error());
  for (const auto& name : *names) {
    if (auto copied = copy_tree(source / name, target / name); !copied) return copied;
  }
  return {};
}

Result<fs::path> copy_into(workspace::Roots roots, std::string_view path, std::string_view dest_dir) {
  auto source = workspace::resolve_in_workspace(roots, path);
  if (!source) return source;
  auto folder = workspace::resolve_in_workspace(roots, dest_dir);
  if (!folder) return folder;
  struct stat folder_info {};
  if (::stat(folder->c_str(), &folder_info) != 0) return fail(io_error_at_errno(errno, *folder));
  if (!S_ISDIR(folder_info.st_mode)) return fail(CommandError::invalid_input("destination is not a folder"));
  struct stat source_info {};
  if (::stat(source->c_str(), &source_info) != 0) return fail(io_error_at_errno(errno, *source));
  bool source_is_folder = S_ISDIR(source_info.st_mode);
  if (source_is_folder && workspace::path_is_inside(*folder, *source)) {
    return fail(CommandError::invalid_input("cannot copy a folder into itself"));
  }
  if (!source->has_filename() || *source == source->root_path()) {
    return fail(CommandError::invalid_input("cannot copy a root"));
  }
  if (auto checked = check_copy_links(*source, roots); !checked) return fail(checked.error());
  const std::string name = repair_utf8(source->filename().native());
  // A name taken between the search and the copy makes the copy's own mkdir/O_EXCL refuse; the
  // search then goes on with the next name instead of writing into what appeared.
  for (unsigned index = 0;; ++index) {
    fs::path target = *folder / copy_candidate(name, source_is_folder, index);
    struct stat taken {};
    if (::lstat(target.c_str(), &taken) == 0) continue;
    auto copied = copy_tree(*source, target);
    if (copied) return target;
    if (copied.error().kind() == ErrorKind::AlreadyExists &&
        copied.error().detail() == workspace::path_text(target)) {
      continue;
    }
    return fail(copied.error());
  }
}

}  // namespace zuvo::filesystem
