/*
 * Runs the periodic update check on its own thread, from start until stop. Both waits between
 * checks go through one interruptible sleep, whose result also ends the loop.
 */
#include "update/update_loop.hpp"

#include <system_error>

#include "platform/named_thread.hpp"
#include "update/check.hpp"
#include "update/update_mode.hpp"

namespace zuvo::update {

Status UpdateLoop::start(std::shared_ptr<UpdateSlice> slice, db::SharedDatabase database) {
  // Without a configuration no thread is made and this still succeeds; stop then has nothing to
  // join.
  if (!slice->config()) return {};
  try {
    // The thread uses this object's mutex and flag, so the object must outlive it until stop has
    // joined.
    thread_ = std::thread([this, slice = std::move(slice), database = std::move(database)]() mutable {
      platform::name_this_thread("zuvo-updates");
      body(std::move(slice), std::move(database));
    });
  } catch (const std::system_error& error) {
    return fail(CommandError::terminal(error.code().message()));
  }
  return {};
}

void UpdateLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the sleeper cannot miss it between testing the flag and waiting.
    stopping_ = true;
  }
  wake_.notify_all();
  // A check already under way is not interrupted; the join waits for it.
  if (thread_.joinable()) thread_.join();
}

bool UpdateLoop::sleep_for(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // True when the full delay passed, false when stopping, even if stop came before the wait.
  return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

void UpdateLoop::body(std::shared_ptr<UpdateSlice> slice, db::SharedDatabase database) {
  const auto& config = *slice->config();
  if (!sleep_for(config.first_delay)) return;
  do {
    // The mode is read afresh each cycle; only the automatic mode reaches the network.
    if (update_mode(*database) == UpdateMode::Automatic) (void)update_check_and_download(*slice, *database);
  } while (sleep_for(config.interval));
}

}  // namespace zuvo::update
