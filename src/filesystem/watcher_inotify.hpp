// The platform file-system watcher: recursive watches on inotify, one watch per folder, kept in step
// as folders appear, move and vanish. Events reach the callback from the reader thread as
// absolute paths; lost events (queue overflow) arrive as a rescan message, after which every root
// is walked again so that no new folder stays unwatched.
#pragma once

#include <sys/inotify.h>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "filesystem/watcher_batch.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::filesystem {

class InotifyWatcher {
 public:
  using Callback = std::function<void(WatchMessage)>;

  static std::expected<std::unique_ptr<InotifyWatcher>, std::string> create(Callback callback);
  ~InotifyWatcher();
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  // Watches `root` and every folder below it (links are not followed). Before start() only.
  std::expected<void, std::string> add_root(const std::filesystem::path& root);
  // Starts the reader thread; events that happened since add_root are delivered then.
  std::expected<void, std::string> start();

  std::size_t watch_count() const { return watch_count_; }

 private:
  explicit InotifyWatcher(Callback callback) : callback_(std::move(callback)) {}

  // Adds watches below `folder`; with `found`, also collects every entry met (for a new folder whose
  // content appeared before its watch did).
  std::expected<void, std::string> watch_tree(const std::string& folder, std::vector<std::filesystem::path>* found);
  // 0, or the errno of a failed watch.
  int watch_one(const std::string& folder);
  void forget_tree(const std::string& folder);
  void read_loop();
  void handle(const ::inotify_event& event);

  Callback callback_;
  platform::UniqueFd inotify_;
  platform::UniqueFd stop_;
  std::vector<std::string> roots_;
  std::unordered_map<int, std::string> paths_;  // watch descriptor to folder
  std::atomic<std::size_t> watch_count_{0};
  std::thread reader_;
};

}  // namespace zuvo::filesystem
