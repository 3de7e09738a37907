/*
 * Opens an entry below a folder's descriptor while refusing links on the way. The usual path is a
 * single openat2 call, in which the kernel enforces the rules; when that call is not available,
 * the same request goes to a walk that opens one name at a time. Both give back an owned
 * descriptor or an errno value.
 */
#include "platform/open_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace zuvo::platform {

namespace {

// The kernel answers EAGAIN when a rename elsewhere raced the lookup; a few more tries settle it.
constexpr int kRaceRetries = 8;

// Drops empty names and ".", so "a//./b" gives a and b, and "" gives no names. A ".." is kept for
// the walk to refuse.
std::vector<std::string> names_of(const std::string& relative) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string_view name(relative.data() + start, end - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

// 0 when `fd` is a folder; ELOOP for a link, ENOTDIR for anything else.
int folder_check(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return ELOOP;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

std::expected<UniqueFd, int> open_beneath(int dir_fd, const std::string& relative, int flags) {
  // Zeroed because the kernel checks this struct strictly and fails with EINVAL on stray values.
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const char* name = relative.empty() ? "." : relative.c_str();
  for (int attempt = 0;; ++attempt) {
    long fd = ::syscall(SYS_openat2, dir_fd, name, &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    if (errno == ENOSYS) return open_beneath_by_walk(dir_fd, relative, flags);
    if ((errno == EAGAIN || errno == EINTR) && attempt < kRaceRetries) continue;
    return std::unexpected(errno);
  }
}

std::expected<UniqueFd, int> open_beneath_by_walk(int dir_fd, const std::string& relative, int flags) {
  auto names = names_of(relative);
  // Opens the folder anew, so that replacing `current` closes a descriptor of our own and not the
  // caller's.
  UniqueFd current(::openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!current) return std::unexpected(errno);
  // Stops before the last name, which needs the caller's flags. For "a/b/c" the loop steps through
  // a and b.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (names[i] == "..") return std::unexpected(EXDEV);
    UniqueFd next(::openat(current.get(), names[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return std::unexpected(errno);
    // O_PATH with O_NOFOLLOW succeeds on a link, so the type is checked on the open descriptor,
    // where a swap of the name can no longer change the answer.
    if (int error = folder_check(next.get()); error != 0) return std::unexpected(error);
    current = std::move(next);
  }
  if (names.empty()) {
    UniqueFd self(::openat(current.get(), ".", flags | O_CLOEXEC));
    if (!self) return std::unexpected(errno);
    return self;
  }
  if (names.back() == "..") return std::unexpected(EXDEV);
  UniqueFd last(::openat(current.get(), names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!last) {
    int error = errno;
    // O_DIRECTORY meets a link before O_NOFOLLOW does: tell a link apart from a file.
    struct stat own {};
    if (error == ENOTDIR && ::fstatat(current.get(), names.back().c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(own.st_mode)) {
      error = ELOOP;
    }
    return std::unexpected(error);
  }
  // O_PATH with O_NOFOLLOW opens a link itself instead of refusing it.
  if ((flags & O_PATH) != 0) {
    struct stat info {};
    if (::fstat(last.get(), &info) != 0) return std::unexpected(errno);
    if (S_ISLNK(info.st_mode)) return std::unexpected(ELOOP);
  }
  return last;
}

}  // namespace zuvo::platform
