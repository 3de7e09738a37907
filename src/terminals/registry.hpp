// The terminal registry: every session of this run, running or ended, until it is removed. The
// registry lock guards only the map; callers clone what they need and release it before any
// session lock or I/O.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/command_error.hpp"
#include "runtime/change_notice.hpp"
#include "terminals/pty_endpoint.hpp"
#include "terminals/session.hpp"

namespace zuvo::terminals {

// Present while the program runs. The child is not reaped while these exist, so `pid` always
// names the session's own program (or its zombie) and killing it can never hit a stranger.
struct PtyHandles {
  std::shared_ptr<PtyEndpoint> master;  // also the writer: one fd, separate locks
  pid_t pid = 0;
};

// What stands for a job object: the program's process session, named by its leader, whose start
// time tells the leader's pid from a later process that reused it; and the marker entry put into
// the program's environment, which every process it starts inherits, also one that left the
// session and lost its parent (setsid and a double fork).
struct SessionJob {
  pid_t leader = 0;
  std::uint64_t leader_start = 0;
  std::string marker;  // "NAME=value", unique to the session
};

struct TerminalEntry {
  std::shared_ptr<TerminalSession> session;
  std::optional<PtyHandles> pty;
  std::optional<SessionJob> job;
};

// A listed session's output or input after this long a quiet spell is announced again: the pages
// time the rest of an active spell themselves, so streaming output sends no stream of notices.
inline constexpr std::uint64_t kActivityNoticeGapMs = 1000;

struct TerminalRegistry {
  std::mutex lock;
  std::unordered_map<std::uint32_t, TerminalEntry> sessions;
  // Called after a session is added, ends or is removed, and on its first output or input after a
  // quiet spell; never under a lock of the registry or a session.
  ChangeNotice listed;
};

// True when a stamp moving from `before` to `now` starts a new active spell.
bool starts_activity(std::optional<std::uint64_t> before, std::uint64_t now);

Result<std::shared_ptr<TerminalSession>> terminal_get(TerminalRegistry& registry, std::uint32_t id);
std::vector<std::shared_ptr<TerminalSession>> terminal_sessions_snapshot(TerminalRegistry& registry);

// SIGKILL to the program and its process group; the caller holds the registry lock.
void kill_program(const PtyHandles& pty);

}  // namespace zuvo::terminals
