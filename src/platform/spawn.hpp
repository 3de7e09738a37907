// Starting a program as the leader of a new session, its standard streams on a pty slave or on
// pipes, and the one place that waits for and reaps such children (by pid only).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

struct SpawnRequest {
  std::string program;  // shown to the program as its name (argv[0])
  std::string path;     // the file to execute, found by the caller
  std::vector<std::string> args;
  std::filesystem::path cwd;
  std::vector<std::string> env;  // "NAME=value"
  int tty = -1;                  // the slave side; becomes stdin, stdout, stderr
};

// The child's pid once execve has succeeded; otherwise the system's error text (a missing
// program, a bad folder), known at once through a close-on-exec pipe.
std::expected<pid_t, std::string> spawn_in_pty(const SpawnRequest& request);

struct PipedSpawnRequest {
  std::string program;  // argv[0]
  std::string path;     // the file to execute, found by the caller
  std::vector<std::string> args;
  std::filesystem::path cwd;     // empty: this program's own
  std::vector<std::string> env;  // passed whole: "NAME=value"
  // A stream not piped is the null device.
  bool pipe_stdin = true;
  // With `pipe_stdin` false, a descriptor of the caller's that the child reads as its standard
  // input instead of the null device (a file of prepared input); it stays open in the caller.
  int stdin_source = -1;
  bool pipe_stdout = true;
  bool pipe_stderr = true;
  // Extra pipes the child sees at descriptors 3, 4, ... in order (a DevTools pipe, say): true for
  // one the child reads, false for one it writes. Every other descriptor still closes at exec.
  std::vector<bool> extra_pipes;
};

// A child started by `spawn_piped`: it leads a session of its own (and so a process group), and
// the parent's ends of its pipes are close-on-exec, so a sibling started later never holds them
// (an end of file would never come). The owner reaps it (`wait_child_exit`, `reap_child`).
struct PipedChild {
  pid_t pid = -1;
  UniqueFd stdin_fd;  // write end; empty when not piped
  UniqueFd stdout_fd;  // read end
  UniqueFd stderr_fd;  // read end
  std::vector<UniqueFd> extra_fds;  // the parent's ends of `extra_pipes`, in order
};

// The child once execve has succeeded; otherwise the system's error number (a missing program, a
// bad folder), known at once.
std::expected<PipedChild, int> spawn_piped(const PipedSpawnRequest& request);

// This program's environment as "NAME=value" entries, to be passed whole or amended.
std::vector<std::string> current_environment();

// SIGKILL to the session `leader` leads and to every descendant recorded just before, so a helper
// that left the session dies too. The leader is left to whoever reaps it.
void kill_session_tree(pid_t leader);

// Blocks until the child has ended, without reaping it, so its pid stays reserved until
// `reap_child`. False when the child cannot be waited for.
bool wait_child_exit(pid_t pid);
// Whether the child has ended, without waiting and without reaping it.
bool child_exited(pid_t pid);
// Reaps an ended child; the exit code as a shell reports it (128 + signal for a signal death),
// none when it cannot be had.
std::optional<std::uint32_t> reap_child(pid_t pid);

}  // namespace zuvo::platform
