// Ending what a terminal's program leaves behind: its process session (what stands for a job
// object) and the descendants recorded before a kill.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/proc.hpp"
#include "terminals/registry.hpp"

namespace zuvo::terminals {

// The name of the environment entry that marks a terminal's processes, and a fresh entry.
inline constexpr std::string_view kJobMarkerName = "ZUVO_TERMINAL_JOB";
std::string new_job_marker();

SessionJob session_job_of(pid_t leader, std::string marker);
// SIGKILL to every process that carries the job's marker and to every process still in the
// session, unless the leader's pid now names another process (then the session is long gone and
// its number may belong to a stranger). The leader itself is left to its waiter.
void terminate_job(const SessionJob& job);
// Every process of the trees and sessions of `pids`, with start times, taken before a kill.
std::vector<platform::ProcessRecord> record_descendants(std::span<const pid_t> pids);
// Kills the recorded processes that still run as recorded; how many were killed.
std::size_t kill_survivors(std::span<const platform::ProcessRecord> records);

}  // namespace zuvo::terminals
