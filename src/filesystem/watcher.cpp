#include "filesystem/watcher.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "filesystem/watcher_channel.hpp"
#include "filesystem/watcher_inotify.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

FileWatcher::FileWatcher(std::shared_ptr<ChangeChannel> channel, std::unique_ptr<InotifyWatcher> platform)
    : channel_(std::move(channel)), platform_(std::move(platform)) {}

FileWatcher::~FileWatcher() {
  channel_->close();
  platform_.reset();
}

void fs_watch_loop(const std::shared_ptr<ChangeChannel>& channel, const std::vector<std::filesystem::path>& roots,
                   const EmitFsChanged& emit) {
  using Wait = ChangeChannel::Wait;
  WatchMessage message;
  while (channel->receive(message, std::nullopt) == Wait::Message) {
    ChangeBatch batch(roots);
    batch.add(message);
    // The window is fixed by the burst's first change; later changes do not extend it.
    auto deadline = std::chrono::steady_clock::now() + kDebounceWindow;
    while (true) {
      Wait wait = channel->receive(message, deadline);
      if (wait == Wait::Closed) return;
      if (wait == Wait::TimedOut) break;
      batch.add(message);
    }
    if (auto changed = batch.flush()) emit(*changed);
  }
}

Result<std::unique_ptr<FileWatcher>> file_watcher_start(const std::vector<std::filesystem::path>& roots,
                                                        EmitFsChanged emit) {
  auto channel = std::make_shared<ChangeChannel>();
  auto platform = InotifyWatcher::create([channel](WatchMessage message) { channel->send(std::move(message)); });
  if (!platform) return fail(CommandError::internal("could not start file watcher: " + platform.error()));
  for (const auto& root : roots) {
    if (auto added = (*platform)->add_root(root); !added) {
      return fail(CommandError::internal("could not watch " + workspace::path_text(root) + ": " + added.error()));
    }
  }
  try {
    std::thread([channel, roots, emit = std::move(emit)] {
      ::pthread_setname_np(::pthread_self(), "zuvo-watcher");
      fs_watch_loop(channel, roots, emit);
    }).detach();
  } catch (const std::system_error& error) {
    return fail(CommandError::internal(error.what()));
  }
  if (auto started = (*platform)->start(); !started) {
    channel->close();
    return fail(CommandError::internal(started.error()));
  }
  return std::make_unique<FileWatcher>(channel, std::move(*platform));
}

Result<std::unique_ptr<FileWatcher>> file_watcher_start(const std::vector<std::filesystem::path>& roots,
                                                        const std::shared_ptr<App>& app) {
  std::weak_ptr<App> handle = app;
  return file_watcher_start(roots, [handle](const FsChanged& changed) {
    if (auto app = handle.lock()) app->emit("fs-changed", changed);
  });
}

}  // namespace zuvo::filesystem
