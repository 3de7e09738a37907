// A pane's navigation counters, which the agents' page driver reads from its own threads, and the
// shared table that maps pane ids to them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zuvo::browser {

class PaneLoadState {
 public:
  // A navigation of the main frame started; a new one while another runs counts on its own.
  void start();
  // The main frame stopped loading: every started navigation is over.
  void finish_all();
  // A navigation inside the document: started and finished at once, so it never closes a load
  // still under way.
  void same_document();

  std::uint64_t started() const;
  bool loaded_since(std::uint64_t mark) const;
  // Blocks until loaded_since(mark) holds or `deadline` passes; whether it holds.
  bool wait_loaded_since(std::uint64_t mark, std::chrono::steady_clock::time_point deadline) const;

 private:
  bool loaded_since_locked(std::uint64_t mark) const { return started_ > mark && finished_ >= started_; }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::uint64_t started_ = 0;
  std::uint64_t finished_ = 0;
};

// Pane id to load state, readable from any thread.
class PaneLoadTable {
 public:
  void put(const std::string& pane, std::shared_ptr<PaneLoadState> load);
  std::shared_ptr<PaneLoadState> lookup(const std::string& pane) const;
  // Removes the entry only while it still holds `load`, so the end of an older pane never removes
  // a newer pane of the same id.
  void forget(const std::string& pane, const std::shared_ptr<PaneLoadState>& load);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<PaneLoadState>> table_;
};

std::uint64_t pane_loads_started(const PaneLoadState& load);
bool pane_loaded_since(const PaneLoadState& load, std::uint64_t mark);
bool pane_wait_loaded_since(const PaneLoadState& load, std::uint64_t mark,
                            std::chrono::steady_clock::time_point deadline);

}  // namespace zuvo::browser
