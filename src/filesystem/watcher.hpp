// The file watcher of the open workspace: watches the roots and broadcasts one "fs-changed" per
// burst of changes, gathered for 150 ms after the burst's first change.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "common/command_error.hpp"
#include "filesystem/watcher_batch.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo::filesystem {

class ChangeChannel;
class InotifyWatcher;

inline constexpr std::chrono::milliseconds kDebounceWindow{150};

using EmitFsChanged = std::function<void(const FsChanged&)>;

// Dropping it stops watching; a burst in progress is not sent.
class FileWatcher {
 public:
  FileWatcher(std::shared_ptr<ChangeChannel> channel, std::unique_ptr<InotifyWatcher> platform);
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

 private:
  std::shared_ptr<ChangeChannel> channel_;
  std::unique_ptr<InotifyWatcher> platform_;
};

// Internal "could not start file watcher: ..." or "could not watch <root>: ...".
Result<std::unique_ptr<FileWatcher>> file_watcher_start(const std::vector<std::filesystem::path>& roots,
                                                        EmitFsChanged emit);
// Broadcasts "fs-changed" through the application handle while it lives.
Result<std::unique_ptr<FileWatcher>> file_watcher_start(const std::vector<std::filesystem::path>& roots,
                                                        const std::shared_ptr<App>& app);

// The debounce thread's body: ends when the channel closes.
void fs_watch_loop(const std::shared_ptr<ChangeChannel>& channel, const std::vector<std::filesystem::path>& roots,
                   const EmitFsChanged& emit);

}  // namespace zuvo::filesystem
