#include "browser/load_state.hpp"

#include <algorithm>

namespace zuvo::browser {

void PaneLoadState::start() {
  std::lock_guard lock(mutex_);
  ++started_;
}

void PaneLoadState::finish_all() {
  std::lock_guard lock(mutex_);
  finished_ = started_;
}

void PaneLoadState::same_document() {
  std::lock_guard lock(mutex_);
  ++started_;
  ++finished_;
}

std::uint64_t PaneLoadState::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool PaneLoadState::loaded_since(std::uint64_t mark) const {
  std::lock_guard lock(mutex_);
  return started_ > mark && finished_ >= started_;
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

}  // namespace zuvo::browser
