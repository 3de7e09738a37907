// What the statistics give the rest of the program: the `system_stats` answer and the exit
// handler's clean-up of processes that terminals left behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/proc.hpp"
#include "stats/system_monitor.hpp"

namespace zuvo::stats {

// A running terminal or chat session and its process.
struct SessionProcess {
  std::uint32_t id = 0;
  pid_t pid = 0;
};

// {"cpuPercent", "memUsedBytes", "memTotalBytes", "appMemBytes", "sessions": [{"id", "cpuPercent",
// "memBytes", "processes"}]}; refreshes the monitor first, so CPU figures cover the time since the
// previous call.
nlohmann::ordered_json system_stats(StatsState& stats, std::span<const SessionProcess> sessions);

// Before the terminals are ended: every process of their trees and sessions, as pid + start time.
std::vector<platform::ProcessRecord> stats_collect_descendants(StatsState& stats, std::span<const pid_t> pids);
// After they were ended: SIGKILL to each recorded process that still runs with its start time.
void stats_kill_survivors(StatsState& stats, std::span<const platform::ProcessRecord> records);

}  // namespace zuvo::stats
