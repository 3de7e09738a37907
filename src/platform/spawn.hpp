// Starting a program as the leader of a new session whose controlling terminal is a pty slave,
// and the one place that waits for and reaps such children (by pid only).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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




// Blocks until the child has ended, without reaping it, so its pid stays reserved until
// `reap_child`. False when the child cannot be waited for.
bool wait_child_exit(pid_t pid);
// Reaps an ended child; the exit code as a shell reports it (128 + signal for a signal death),
// none when it cannot be had.
std::optional<std::uint32_t> reap_child(pid_t pid);

}  // namespace zuvo::platform
