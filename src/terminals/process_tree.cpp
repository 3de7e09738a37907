/*
 * Finds and kills what a terminal's program leaves running, pairing pids with start times because
 * a pid alone may have been reused. The job taken from the leader is what terminate_job later
 * checks the process table against; descendants are recorded before a kill so that the survivors
 * can be ended after it.
 */
#include "terminals/process_tree.hpp"

#include <unordered_set>

#include "platform/random.hpp"

namespace zuvo::terminals {

std::string new_job_marker() { return std::string(kJobMarkerName) + "=" + platform::random_uuid_hex(); }

SessionJob session_job_of(pid_t leader, std::string marker) {
  // Unreadable leader (start 0): a later process on its pid then never passes for it.
  auto process = platform::read_process(leader);
  return SessionJob{leader, process ? process->start_ticks : 0, std::move(marker)};
}

void terminate_job(const SessionJob& job) {
  auto table = platform::read_process_table();
  auto leader = table.find(job.leader);
  bool session_is_ours = leader == table.end() || leader->second.start_ticks == job.leader_start;
  std::vector<platform::ProcessRecord> members;
  // Starting with the leader keeps it out of both passes, and a process found by session and by
  // marker is listed once.
  std::unordered_set<pid_t> taken = {job.leader};
  if (session_is_ours) {
    for (const auto& [pid, info] : table) {
      if (info.session == job.leader && taken.insert(pid).second) members.push_back({pid, info.start_ticks, false});
    }
  }
  // Runs even when the session number has passed to a stranger, since the marker does not depend
  // on it.
  for (const auto& record : platform::processes_with_environment(table, job.marker)) {
    if (taken.insert(record.pid).second) members.push_back(record);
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
