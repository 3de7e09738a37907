// The system monitor behind the status bar and the session rows: the process table with each
// process's CPU share since the previous refresh, the machine's CPU load and memory. It is kept for
// the life of the program and refreshed in place, so every CPU figure covers the time since the
// previous refresh.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include "platform/proc.hpp"

namespace zuvo::stats {

class SystemMonitor {
 public:
  // The whole table, the machine's CPU load and the memory figures.
  void refresh_all();

  const platform::ProcessTable& processes() const { return table_; }
  // Percent of one logical CPU since the previous refresh; 0 for a process first seen now.
  float process_cpu_percent(pid_t pid) const;
  // Percent of the whole machine since the previous refresh (0 at the first).
  float cpu_percent() const { return machine_cpu_percent_; }
  const platform::MemoryInfo& memory() const { return memory_; }
  unsigned logical_cpus() const { return logical_cpus_; }

 private:
  platform::ProcessTable table_;
  std::unordered_map<pid_t, float> process_cpu_;
  std::chrono::steady_clock::time_point taken_{};
  std::optional<platform::CpuTimes> machine_times_;
  float machine_cpu_percent_ = 0;
  platform::MemoryInfo memory_;
  unsigned logical_cpus_ = 1;
};

// AppState's `stats`: the monitor behind its own lock.
struct StatsState {
  std::mutex mutex;
  SystemMonitor monitor;
};

struct TreeUsage {
  std::uint64_t memory_bytes = 0;
  std::uint64_t processes = 0;  // the tree's size, the root included even when it is gone
  float cpu_percent = 0;        // share of the whole machine: the sum over the tree / logical CPUs
};
TreeUsage process_tree_usage(const SystemMonitor& monitor, pid_t root);

}  // namespace zuvo::stats
