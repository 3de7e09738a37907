/*
 * Turns cumulative tick counters into loads by subtracting the counts kept from the previous
 * refresh. Process shares are stored beside the table they belong to, and process_tree_usage sums
 * them over a tree, so its result is as old as the last refresh. Nothing here takes StatsState's
 * mutex.
 */
#include "stats/system_monitor.hpp"

namespace zuvo::stats {

void SystemMonitor::refresh_all() {
  auto now = std::chrono::steady_clock::now();
  auto table = platform::read_process_table();
  double elapsed_ticks = taken_ == std::chrono::steady_clock::time_point{}
                             ? 0.0
                             : std::chrono::duration<double>(now - taken_).count() *
                                   static_cast<double>(platform::clock_ticks_per_second());
  std::unordered_map<pid_t, float> cpu;
  cpu.reserve(table.size());
  for (const auto& [pid, info] : table) {
    float percent = 0;
    auto before = table_.find(pid);
    // A reused pid has another start time and must not be charged against its predecessor's count.
    // At 100 ticks a second, 50 ticks used over 2 seconds give 50 / 200 = 25 percent.
    if (elapsed_ticks > 0 && before != table_.end() && before->second.start_ticks == info.start_ticks &&
        info.cpu_ticks >= before->second.cpu_ticks) {
      percent = static_cast<float>(static_cast<double>(info.cpu_ticks - before->second.cpu_ticks) / elapsed_ticks * 100.0);
    }
    cpu.emplace(pid, percent);
  }
  table_ = std::move(table);
  process_cpu_ = std::move(cpu);
  taken_ = now;

  auto times = platform::read_cpu_times();
  machine_cpu_percent_ = 0;
  if (times && machine_times_ && times->total > machine_times_->total && times->busy >= machine_times_->busy) {
    machine_cpu_percent_ = static_cast<float>(static_cast<double>(times->busy - machine_times_->busy) /
                                              static_cast<double>(times->total - machine_times_->total) * 100.0);
  }
  // Stored even when the read failed: the next refresh then has no baseline and reports 0.
  machine_times_ = times;
  if (auto memory = platform::read_memory_info()) memory_ = *memory;
  logical_cpus_ = platform::online_processors();
}

float SystemMonitor::process_cpu_percent(pid_t pid) const {
  auto found = process_cpu_.find(pid);
  return found == process_cpu_.end() ? 0.0f : found->second;
}

TreeUsage process_tree_usage(const SystemMonitor& monitor, pid_t root) {
  const auto& table = monitor.processes();
  pid_t roots[] = {root};
  auto tree = platform::process_tree_pids(table, roots);
  TreeUsage usage;
  usage.processes = tree.size();
  float cpu_sum = 0;
  for (pid_t pid : tree) {
    auto found = table.find(pid);
    if (found == table.end()) continue;
    usage.memory_bytes += found->second.resident_bytes;
    cpu_sum += monitor.process_cpu_percent(pid);
  }
  // Shares of 150 and 50 percent on 8 CPUs make 25 percent of the machine.
  usage.cpu_percent = cpu_sum / static_cast<float>(std::max(1u, monitor.logical_cpus()));
  return usage;
}

}  // namespace zuvo::stats
