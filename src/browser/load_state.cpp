/*
 * Counts a pane's navigations as started and finished, so a caller can keep started() as a mark
 * and later ask or wait for a load begun after it. Each change notifies the waiters, which recheck
 * both counters under the same mutex. The table hands out shared pointers, so a state outlives its
 * entry for whoever still holds it.
 */
#include "browser/load_state.hpp"

#include <algorithm>

namespace zuvo::browser {

void PaneLoadState::start() {
  std::lock_guard lock(mutex_);
  ++started_;
  changed_.notify_all();
}

void PaneLoadState::finish_all() {
  std::lock_guard lock(mutex_);
  finished_ = started_;
  changed_.notify_all();
}

void PaneLoadState::same_document() {
  std::lock_guard lock(mutex_);
  // Raising both counters keeps the gap between them: 5 started and 4 finished become 6 and 5, so
  // a load still open keeps holding its waiters back.
  ++started_;
  ++finished_;
  changed_.notify_all();
}

std::uint64_t PaneLoadState::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool PaneLoadState::loaded_since(std::uint64_t mark) const {
  std::lock_guard lock(mutex_);
  return loaded_since_locked(mark);
}

bool PaneLoadState::wait_loaded_since(std::uint64_t mark, std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [&] { return loaded_since_locked(mark); });
}

void PaneLoadTable::put(const std::string& pane, std::shared_ptr<PaneLoadState> load) {
  std::lock_guard lock(mutex_);
  table_[pane] = std::move(load);
}

std::shared_ptr<PaneLoadState> PaneLoadTable::lookup(const std::string& pane) const {
  std::lock_guard lock(mutex_);
  auto it = table_.find(pane);
  return it == table_.end() ? nullptr : it->second;
}

void PaneLoadTable::forget(const std::string& pane, const std::shared_ptr<PaneLoadState>& load) {
  std::lock_guard lock(mutex_);
  auto it = table_.find(pane);
  if (it != table_.end() && it->second == load) table_.erase(it);
}

std::uint64_t pane_loads_started(const PaneLoadState& load) { return load.started(); }
bool pane_loaded_since(const PaneLoadState& load, std::uint64_t mark) { return load.loaded_since(mark); }
bool pane_wait_loaded_since(const PaneLoadState& load, std::uint64_t mark,
                            std::chrono::steady_clock::time_point deadline) {
  return load.wait_loaded_since(mark, deadline);
}

}  // namespace zuvo::browser
