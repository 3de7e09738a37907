// The process table and machine figures from /proc, and killing recorded processes safely.
//
// A process is identified by its pid together with its start time (clock ticks since boot, field 22
// of /proc/<pid>/stat): a pid that the kernel hands out again gets another start time, so a
// recorded process is never confused with a later one that reuses its pid.
//
// Typical use (ending a process tree):
//   auto records = platform::descendants_of(platform::read_process_table(), {{root_pid}});
//   ...  // end the root by its own means
//   platform::kill_recorded(records);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuvo::platform {

struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent = 0;   // 0 when the process has none (the kernel's own roots)
  pid_t session = 0;
  pid_t group = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot
  std::uint64_t resident_bytes = 0;
  std::uint64_t cpu_ticks = 0;  // user + system time
  char state = '?';             // 'R', 'S', 'Z', ...
  std::string name;             // the command name the kernel keeps (at most 15 bytes)
};

// Every process visible in /proc at one moment, by pid. Processes that vanish while the table is
// read are simply absent.
using ProcessTable = std::unordered_map<pid_t, ProcessInfo>;

ProcessTable read_process_table();
// One process, read anew; none when it no longer exists.
std::optional<ProcessInfo> read_process(pid_t pid);

struct ProcessRecord {
  pid_t pid = 0;
  std::uint64_t start_ticks = 0;
  bool root = false;  // one of the roots asked for: whoever started it reaps it
  bool operator==(const ProcessRecord&) const = default;
};

// The roots (present or not) and every process whose parent is in the tree; parent loops end.
std::vector<pid_t> process_tree_pids(const ProcessTable& table, std::span<const pid_t> roots);

// Records every process of the trees of `roots` that is in the table, roots included, and every
// process of a session that one of the roots leads: an orphan re-parented to this program (a child
// subreaper) has left the tree but is still in its session.
std::vector<ProcessRecord> descendants_of(const ProcessTable& table, std::span<const pid_t> roots);

// Every process in the table, other than this one, whose environment as it was started holds
// exactly `entry` ("NAME=value"). The environment is inherited through forks, setsid and exec, so a
// marker entry finds the processes a program left behind even when they have left its tree and its
// session. Processes of other users cannot be read and are skipped.
std::vector<ProcessRecord> processes_with_environment(const ProcessTable& table, std::string_view entry);

// SIGKILL to the recorded process when a process with its pid still runs with its start time (a
// zombie has ended and is not signalled).
// Uses a pidfd so the pid cannot be handed out again between the check and the signal. True when
// the signal was sent.
bool kill_if_same(const ProcessRecord& record);

// Kills every recorded process that still runs as recorded, then reaps, by pid, the non-root ones
// that end as zombies of this process (orphans adopted by the child subreaper; no other code waits
// for them), waiting at most `reap_wait_ms` for them to die. Returns how many were signalled.
std::size_t kill_recorded(std::span<const ProcessRecord> records, int reap_wait_ms = 2000);

// Reaps the zombies this program adopted as a child subreaper from processes that ended on their
// own. Only zombies in a session that neither this program nor the zombie leads are taken: a child
// this program started stays in its session or leads its own, and whoever started it reaps it by
// pid. Returns how many were reaped.
std::size_t reap_adopted_orphans(const ProcessTable& table);

struct MemoryInfo {
  std::uint64_t total_bytes = 0;
  std::uint64_t available_bytes = 0;
};
// From /proc/meminfo (MemTotal, MemAvailable); none when unreadable.
std::optional<MemoryInfo> read_memory_info();

// Cumulative ticks of all processors from the "cpu" line of /proc/stat.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};
std::optional<CpuTimes> read_cpu_times();

unsigned online_processors();   // at least 1
unsigned long clock_ticks_per_second();

}  // namespace zuvo::platform
