// A child of the test process running a /bin/sh script as the leader of its own session and process
// group, as a terminal's shell runs. Killed (the whole group) and reaped at the end whatever happens.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace zuvo::testing {

class ShellChild {
 public:
  explicit ShellChild(const char* script) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ShellChild() { end(); }
  ShellChild(const ShellChild&) = delete;
  ShellChild& operator=(const ShellChild&) = delete;

  // The shell's pid; still the same after it was ended and reaped.
  pid_t pid() const { return pid_; }
  bool reaped() const { return reaped_; }

  // Waits for the shell and returns its wait status.
  int reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  // Waits at most `limit` for the shell to end; its wait status, none while it still runs.
  std::optional<int> reap_within(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (!reaped_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      if (reaped_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Kills the shell's process group and reaps the shell.
  void end() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(-pid_, SIGKILL);
    // The child may not have made its own group yet (a busy machine runs the parent first); the
    // shell itself is still unreaped, so its pid is safe to signal.
    ::kill(pid_, SIGKILL);
    reap();
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace zuvo::testing
