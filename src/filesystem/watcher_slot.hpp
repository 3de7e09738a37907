// The open workspace's watcher slot: the file watcher follows the workspace's roots. workspace_open
// and workspace_close hold its lock around their change of the roots, so the running watcher always
// belongs to the roots last set.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "workspace/roots_follower.hpp"

namespace zuvo::filesystem {

class FileWatcher;

class WatcherSlot final : public workspace::RootsFollower {
 public:
  WatcherSlot();
  ~WatcherSlot() override;

  std::unique_lock<std::mutex> lock() override { return std::unique_lock(mutex_); }

  // With the lock held: stops the running watcher and starts one for `roots`. When that fails it
  // broadcasts "app-warning" ("File watching unavailable: " and the reason) and stays empty.
  void start(const std::shared_ptr<App>& app, const std::vector<std::filesystem::path>& roots) override;
  // With the lock held: stops the running watcher, if any.
  void stop() override;
  bool running() const { return watcher_ != nullptr; }

 private:
  std::mutex mutex_;
  std::unique_ptr<FileWatcher> watcher_;
};

// The same for callers with nothing else to do under the slot's lock.
void watcher_start(const std::shared_ptr<App>& app, WatcherSlot& slot, const std::vector<std::filesystem::path>& roots);
void watcher_stop(WatcherSlot& slot);

}  // namespace zuvo::filesystem
