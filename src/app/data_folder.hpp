// Where the program keeps its data, and the lock that keeps one running copy per data folder.
#pragma once

#include <filesystem>
#include <optional>

#include "common/command_error.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo {

struct DataFolder {
  std::filesystem::path path;
  // The web view's own data folder: only when ZUVO_DATA_DIR names the data folder.
  std::optional<std::filesystem::path> webview_dir;
};

// ZUVO_DATA_DIR, else $XDG_DATA_HOME/zuvoforge, else ~/.local/share/zuvoforge; created 0700.
Result<DataFolder> choose_data_folder();

// An flock held on "zuvo.lock" in the data folder for the life of the process.
class InstanceLock {
 public:
  // Takes the lock without waiting; none when another process holds it.
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& data_dir);
  // Waits up to `timeout_ms` for the holder to let go.
  static Result<std::optional<InstanceLock>> acquire_within(const std::filesystem::path& data_dir,
                                                            int timeout_ms);

 private:
  explicit InstanceLock(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;
};

}  // namespace zuvo
