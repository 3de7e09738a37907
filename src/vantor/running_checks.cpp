/*
 * Keeps a table of running processes under one mutex, which is held only for table work, so a slow
 * kill does not hold up the other calls.
 */
#include "vantor/running_checks.hpp"

#include <optional>

#include "verifier/verification.hpp"

namespace zuvo::vantor {

void RunningChecks::enter(const std::string& key, const platform::ProcessRecord& process) {
  std::lock_guard lock(mutex_);
  running_[key] = process;
}

// If a second run replaced the first under the same key, the first run's late removal finds a
// different process and leaves the entry alone.
void RunningChecks::remove(const std::string& key, const platform::ProcessRecord& process) {
  std::lock_guard lock(mutex_);
  auto found = running_.find(key);
  if (found != running_.end() && found->second == process) running_.erase(found);
}

std::vector<std::string> RunningChecks::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [key, process] : running_) out.push_back(key);
  return out;
}

bool RunningChecks::stop(const std::string& key) {
  std::optional<platform::ProcessRecord> process;
  {
    std::lock_guard lock(mutex_);
    auto found = running_.find(key);
    if (found == running_.end()) return false;
    // Copied out because the entry may change once the lock is released. The entry itself stays;
    // taking it out is left to remove().
    process = found->second;
  }
  // Not under the table's lock: the kill waits for the tree.
  verifier::kill_verification(*process);
  return true;
}

}  // namespace zuvo::vantor
