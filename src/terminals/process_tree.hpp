// Ending what a terminal's program leaves behind: its process session (what stands for a job
// object) and the descendants recorded before a kill.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <vector>

#include "platform/proc.hpp"
#include "terminals/registry.hpp"

namespace zuvo::terminals {

std::optional<SessionJob> session_job_of(pid_t leader);
// SIGKILL to every process still in the session, unless the leader's pid now names another
// process (then the session is long gone and its number may belong to a stranger).
void terminate_job(const SessionJob& job);
// Every process of the trees and sessions of `pids`, with start times, taken before a kill.
std::vector<platform::ProcessRecord> record_descendants(std::span<const pid_t> pids);
// Kills the recorded processes that still run as recorded; how many were killed.
std::size_t kill_survivors(std::span<const platform::ProcessRecord> records);

}  // namespace zuvo::terminals
