/*
 * Looks sessions up under the registry lock and hands out shared pointers, which stay valid after
 * the lock is released even if the entry is removed.
 */
#include "terminals/registry.hpp"

#include <signal.h>

#include <fmt/format.h>

namespace zuvo::terminals {

Result<std::shared_ptr<TerminalSession>> terminal_get(TerminalRegistry& registry, std::uint32_t id) {
  std::lock_guard lock(registry.lock);
  auto it = registry.sessions.find(id);
  if (it == registry.sessions.end()) return fail(CommandError::terminal(fmt::format("no terminal session {}", id)));
  return it->second.session;
}

std::vector<std::shared_ptr<TerminalSession>> terminal_sessions_snapshot(TerminalRegistry& registry) {
  std::lock_guard lock(registry.lock);
  std::vector<std::shared_ptr<TerminalSession>> out;
  out.reserve(registry.sessions.size());
  for (auto& [id, entry] : registry.sessions) out.push_back(entry.session);
  return out;
}

bool starts_activity(std::optional<std::uint64_t> before, std::uint64_t now) {
  // A clock that stepped back starts a new spell, which also keeps the unsigned subtraction from
  // wrapping.
  return !before || now < *before || now - *before >= kActivityNoticeGapMs;
}

void kill_program(const PtyHandles& pty) {
  // To kill, 0 means the caller's own process group.
  if (pty.pid <= 0) return;
  ::kill(-pty.pid, SIGKILL);
  ::kill(pty.pid, SIGKILL);
}

}  // namespace zuvo::terminals
