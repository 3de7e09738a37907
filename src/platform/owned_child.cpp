/*
 * Lets several threads watch, kill and reap one child: `mutex_` guards `reaped_`, and once that is
 * set the pid is not used for a signal or a status check again.
 */
#include "platform/owned_child.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/spawn.hpp"

namespace zuvo::platform {

namespace {
constexpr auto kExitPoll = std::chrono::milliseconds(20);
}

bool OwnedChild::exited() const {
  std::lock_guard lock(mutex_);
  return reaped_ || child_exited(pid_);
}

void OwnedChild::kill() {
  std::lock_guard lock(mutex_);
  if (!reaped_) kill_session_tree(pid_);
}

bool OwnedChild::exits_within(std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exited()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kExitPoll);
  }
  return true;
}

std::optional<std::int32_t> OwnedChild::wait_and_reap() {
  // Waits without the lock, so other threads can still kill or poll the child meanwhile. The lock
  // is then held from the last kill through setting `reaped_`; otherwise another thread could
  // signal the pid after the system had handed it out again.
  bool ended = wait_child_exit(pid_);
  std::lock_guard lock(mutex_);
  if (reaped_ || !ended) return std::nullopt;
  // What it left running in its session ends with it, while its pid still names the group.
  kill_session_tree(pid_);
  auto code = reap_child(pid_);
  reaped_ = true;
  if (!code) return std::nullopt;
  return static_cast<std::int32_t>(*code);
}

UniqueFd OwnedChild::open_exit_fd() const {
  std::lock_guard lock(mutex_);
  if (reaped_) return {};
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  if (fd) ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace zuvo::platform
