#include "terminals/process_tree.hpp"

namespace zuvo::terminals {

std::optional<SessionJob> session_job_of(pid_t leader) {
  auto process = platform::read_process(leader);
  if (!process) return std::nullopt;
  return SessionJob{leader, process->start_ticks};
}

void terminate_job(const SessionJob& job) {
  auto table = platform::read_process_table();
  if (auto leader = table.find(job.leader); leader != table.end() && leader->second.start_ticks != job.leader_start) {
    return;
  }
  std::vector<platform::ProcessRecord> members;
  for (const auto& [pid, info] : table) {
    // The leader itself is reaped by its session's waiter.
    if (info.session == job.leader && pid != job.leader) members.push_back({pid, info.start_ticks, false});
  }
  platform::kill_recorded(members);
}

std::vector<platform::ProcessRecord> record_descendants(std::span<const pid_t> pids) {
  if (pids.empty()) return {};
  return platform::descendants_of(platform::read_process_table(), pids);
}

std::size_t kill_survivors(std::span<const platform::ProcessRecord> records) {
  return platform::kill_recorded(records);
}

}  // namespace zuvo::terminals
