/*
 * Records the descendants while the process trees are still whole, then kills the programs and
 * ends their jobs.
 */
#include "terminals/shutdown_kill.hpp"

#include "terminals/process_tree.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::terminals {

std::vector<platform::ProcessRecord> kill_all_terminals(TerminalRegistry& registry) {
  std::vector<pid_t> pids;
  for (const auto& info : terminal_list(registry)) {
    if (info.running && info.pid) pids.push_back(static_cast<pid_t>(*info.pid));
  }
  auto records = record_descendants(pids);
  std::vector<SessionJob> jobs;
  {
    std::lock_guard lock(registry.lock);
    for (auto& [id, entry] : registry.sessions) {
      if (entry.pty) kill_program(*entry.pty);
      if (entry.job) jobs.push_back(*entry.job);
    }
  }
  // The jobs were copied out under the lock, so ending them does not hold up other users of the
  // registry.
  for (const auto& job : jobs) terminate_job(job);
  return records;
}

}  // namespace zuvo::terminals
