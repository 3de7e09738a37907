#include "filesystem/watcher_slot.hpp"

#include "app/app_state.hpp"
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

void watcher_start(const std::shared_ptr<App>& app, AppState& state, const std::vector<std::filesystem::path>& roots) {
  auto lock = state.watcher_slot.lock();
  state.watcher_slot.start(app, roots);
}

void watcher_stop(AppState& state) {
  auto lock = state.watcher_slot.lock();
  state.watcher_slot.stop();
}

}  // namespace zuvo::filesystem
