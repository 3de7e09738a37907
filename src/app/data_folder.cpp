/*
 * Chooses and creates the data folder, then lets one process at a time hold it through a lock file
 * inside. The folder must exist before a lock is tried, because opening the lock file creates no
 * directories.
 */
#include "app/data_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zuvo {

namespace {

// An empty variable counts as unset, so the next candidate gets its turn.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

Status make_private_dirs(const std::filesystem::path& path) {
  std::error_code ec;
  bool existed = std::filesystem::is_directory(path, ec);
  // Only a folder made here gets mode 0700; an existing one keeps its permissions.
  if (!existed) {
    std::filesystem::create_directories(path, ec);
    if (ec) return fail(io_error_at(ec, path));
    if (::chmod(path.c_str(), 0700) != 0) return fail(io_error_at_errno(errno, path));
  }
  return {};
}

}  // namespace

Result<DataFolder> choose_data_folder() {
  DataFolder folder;
  if (auto given = env_value("ZUVO_DATA_DIR")) {
    folder.path = *given;
    folder.webview_dir = folder.path / "webview";
  } else if (auto xdg = env_value("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    // A relative XDG_DATA_HOME is passed over in favour of HOME.
    folder.path = std::filesystem::path(*xdg) / "zuvoforge";
  } else if (auto home = env_value("HOME")) {
    folder.path = std::filesystem::path(*home) / ".local" / "share" / "zuvoforge";
  } else {
    return fail(CommandError::internal(
        "the data folder cannot be named: neither ZUVO_DATA_DIR, XDG_DATA_HOME nor HOME is set"));
  }
  if (auto made = make_private_dirs(folder.path); !made) return fail(std::move(made.error()));
  return folder;
}

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const std::filesystem::path& data_dir) {
  auto path = data_dir / "zuvo.lock";
  // The lock belongs to the open file description, which a launched program would share; O_CLOEXEC
  // stops a child from holding it after this process ends. O_NOFOLLOW makes a symbolic link in the
  // file's place an error.
  platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(io_error_at_errno(errno, path));
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // Held elsewhere is a success with an empty value, which callers must tell apart from an
    // error.
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>{};
    return fail(io_error_at_errno(errno, path));
  }
  return std::optional<InstanceLock>(InstanceLock(std::move(fd)));
}

Result<std::optional<InstanceLock>> InstanceLock::acquire_within(const std::filesystem::path& data_dir,
                                                                 int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    auto attempt = try_acquire(data_dir);
    // Checked after the attempt, so even a timeout of 0 tries once. With 120 ms the tries fall at
    // about 0, 50, 100 and 150 ms; an error ends the wait at once.
    if (!attempt || *attempt || std::chrono::steady_clock::now() >= deadline) return attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace zuvo
