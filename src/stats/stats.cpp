#include "stats/stats.hpp"

#include <unistd.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace zuvo::stats {

namespace {

// A 32-bit figure as JSON: its shortest decimal form (0.3, not 0.30000001192092896); null when
// not finite.
nlohmann::ordered_json float_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  return std::stod(fmt::format("{}", value));
}

}  // namespace

nlohmann::ordered_json system_stats(StatsState& stats, std::span<const SessionProcess> sessions) {
  std::lock_guard lock(stats.mutex);
  auto& monitor = stats.monitor;
  monitor.refresh_all();
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const auto& session : sessions) {
    auto usage = process_tree_usage(monitor, session.pid);
    rows.push_back({{"id", session.id},
                    {"cpuPercent", float_json(usage.cpu_percent)},
                    {"memBytes", usage.memory_bytes},
                    {"processes", usage.processes}});
  }
  const auto& memory = monitor.memory();
  return {{"cpuPercent", float_json(monitor.cpu_percent())},
          {"memUsedBytes", memory.total_bytes - std::min(memory.available_bytes, memory.total_bytes)},
          {"memTotalBytes", memory.total_bytes},
          {"appMemBytes", process_tree_usage(monitor, ::getpid()).memory_bytes},
          {"sessions", std::move(rows)}};
}

std::vector<platform::ProcessRecord> stats_collect_descendants(StatsState& stats, std::span<const pid_t> pids) {
  if (pids.empty()) return {};
  std::lock_guard lock(stats.mutex);
  stats.monitor.refresh_all();
  return platform::descendants_of(stats.monitor.processes(), pids);
}

void stats_kill_survivors(StatsState& stats, std::span<const platform::ProcessRecord> records) {
  if (records.empty()) return;
  std::lock_guard lock(stats.mutex);
  // Each record is checked against the process now holding its pid (start time) right before the
  // signal; a pid handed to another program meanwhile is spared.
  platform::kill_recorded(records);
}

}  // namespace zuvo::stats
