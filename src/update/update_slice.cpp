/*
 * Keeps the update state that threads share, with a separate mutex for each slot, and works out
 * from it the status to report. No method here holds two of these mutexes at once, so they need no
 * locking order.
 */
#include "update/update_slice.hpp"

#include "update/update_mode.hpp"

namespace zuvo::update {

std::optional<UpdateStatus> UpdateSlice::stored_status() const {
  std::lock_guard lock(status_mutex_);
  return status_;
}

void UpdateSlice::emit_changed(const UpdateStatus& status) {
  {
    std::lock_guard lock(status_mutex_);
    status_ = status;
  }
  // The mutex is free again here, so a sink that calls stored_status does not deadlock.
  if (sink_) sink_(write_update_status(status));
}

std::optional<PendingUpdate> UpdateSlice::take_pending() {
  std::lock_guard lock(pending_mutex_);
  // The exchange empties the slot under the lock, so of two callers only one gets the release; a
  // plain move would leave the optional engaged.
  return std::exchange(pending_, std::nullopt);
}

void UpdateSlice::put_pending(PendingUpdate update) {
  std::lock_guard lock(pending_mutex_);
  pending_ = std::move(update);
}

bool UpdateSlice::has_pending() const {
  std::lock_guard lock(pending_mutex_);
  return pending_.has_value();
}

void UpdateSlice::set_prepared(PreparedRelease release) {
  std::lock_guard lock(prepared_mutex_);
  prepared_ = std::move(release);
}

std::optional<PreparedRelease> UpdateSlice::prepared() const {
  std::lock_guard lock(prepared_mutex_);
  return prepared_;
}

UpdateStatus update_status_now(const UpdateSlice& slice, db::Database& database) {
  if (!slice.config()) return UpdateStatus::off(kOffBuild);
  auto stored = slice.stored_status();
  if (stored && stored->in_progress()) return *stored;
  if (update_mode(database) == UpdateMode::Off) return UpdateStatus::off(kOffSetting);
  return stored.value_or(UpdateStatus::idle());
}

}  // namespace zuvo::update
