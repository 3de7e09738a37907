#include "plugins/copy_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "filesystem/fd_io.hpp"
#include "platform/dir_stream.hpp"
#include "platform/open_beneath.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::plugins {

namespace {

struct SourceFile {
  std::string relative;
  mode_t mode = 0;
};

CommandError io_on(int error, std::string_view relative) {
  std::error_code code(error, std::generic_category());
  return CommandError::io(code, (relative.empty() ? std::string(".") : std::string(relative)) + ": " + code.message());
}

Status too_many() {
  return fail(CommandError::invalid_input("a plugin has at most " + std::to_string(kCopyMaxFiles) + " files and " +
                                          std::to_string(kCopyMaxBytes / 1'048'576) + " MB"));
}

std::string joined(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : std::string(folder) + "/" + std::string(name);
}

// Phase one: every entry of the tree, checked before anything is written.
Result<std::vector<SourceFile>> walk_source(int root_fd) {
  std::vector<std::string> stack{""};
  std::vector<SourceFile> files;
  std::uintmax_t total = 0;
  while (!stack.empty()) {
    auto folder = std::move(stack.back());
    stack.pop_back();
    auto opened = platform::open_beneath(root_fd, folder, O_RDONLY | O_DIRECTORY);
    if (!opened) {
      if (opened.error() == ELOOP) return fail(CommandError::invalid_input(folder + " is a link; plugins are copied without links"));
      return fail(io_on(opened.error(), folder));
    }
    platform::DirStream dir(::fdopendir(opened->get()));
    if (!dir) return fail(io_on(errno, folder));
    int dir_fd = opened->release();  // closed with the listing
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") {
        errno = 0;
        continue;
      }
      auto relative = joined(folder, name);
      struct stat info {};
      if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return fail(io_on(errno, relative));
      if (S_ISLNK(info.st_mode)) {
        return fail(CommandError::invalid_input(relative + " is a link; plugins are copied without links"));
      }
      if (S_ISDIR(info.st_mode)) {
        stack.push_back(std::move(relative));
      } else if (!S_ISREG(info.st_mode)) {
        return fail(CommandError::invalid_input(relative + " is not a regular file; plugins hold only files and folders"));
      } else {
        total += static_cast<std::uintmax_t>(info.st_size);
        if (files.size() + 1 > kCopyMaxFiles || total > kCopyMaxBytes) return fail(too_many().error());
        files.push_back({std::move(relative), info.st_mode & 0777});
      }
      errno = 0;
    }
    if (errno != 0) return fail(io_on(errno, folder));
  }
  return files;
}

Status copy_one(int root_fd, const SourceFile& file, const std::filesystem::path& destination, std::uintmax_t& copied) {
  auto opened = platform::open_beneath(root_fd, file.relative, O_RDONLY | O_NONBLOCK);
  if (!opened) {
    if (opened.error() == ELOOP) {
      return fail(CommandError::invalid_input(file.relative + " is a link; plugins are copied without links"));
    }
    return fail(io_on(opened.error(), file.relative));
  }
  struct stat info {};
  if (::fstat(opened->get(), &info) != 0) return fail(io_on(errno, file.relative));
  if (!S_ISREG(info.st_mode)) {
    return fail(CommandError::invalid_input(file.relative + " is not a regular file; plugins hold only files and folders"));
  }
  // A file that grew since the check still counts against the limit.
  copied += static_cast<std::uintmax_t>(info.st_size);
  if (copied > kCopyMaxBytes) return too_many();
  auto target = destination / file.relative;
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return fail(io_on(error.value(), file.relative));
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, file.mode));
  if (!out) return fail(io_on(errno, file.relative));
  if (auto written = filesystem::copy_bytes(opened->get(), out.get()); !written) return fail(io_on(written.error(), file.relative));
  return {};
}

}  // namespace

Status copy_plugin_folder(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const BeforeCopyOpen& before_open) {
  platform::UniqueFd root(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return fail(io_on(errno, ""));
  auto files = TRY(walk_source(root.get()));
  std::uintmax_t copied = 0;
  for (const auto& file : files) {
    if (before_open) before_open(file.relative);
    TRY(copy_one(root.get(), file, destination, copied));
  }
  return {};
}

}  // namespace zuvo::plugins
