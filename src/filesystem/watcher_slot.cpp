#include "filesystem/watcher_slot.hpp"

#include "filesystem/watcher.hpp"

namespace zuvo::filesystem {

WatcherSlot::WatcherSlot() = default;
WatcherSlot::~WatcherSlot() = default;

void WatcherSlot::start(const std::shared_ptr<App>& app, const std::vector<std::filesystem::path>& roots) {
  watcher_.reset();
  auto started = file_watcher_start(roots, app);
  if (!started) {
    app->emit("app-warning", "File watching unavailable: " + started.error().message());
    return;
  }
  watcher_ = std::move(*started);
}

void WatcherSlot::stop() { watcher_.reset(); }

void watcher_start(const std::shared_ptr<App>& app, WatcherSlot& slot, const std::vector<std::filesystem::path>& roots) {
  auto lock = slot.lock();
  slot.start(app, roots);
}

void watcher_stop(WatcherSlot& slot) {
  auto lock = slot.lock();
  slot.stop();
}

}  // namespace zuvo::filesystem
