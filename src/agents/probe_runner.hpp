// Runs an agent program once to read what it prints (its version, its help), with nothing on its
// standard input and a time limit, so that a program that hangs or waits for input cannot hold a
// detection up.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zuvo::agents {

// A run that ended by itself.
struct ProbeOutput {
  std::string status;       // "exit code: N" (128 + signal for a signal death)
  std::string stdout_text;  // UTF-8, invalid bytes replaced; empty when not delivered in time
  std::string stderr_text;
  bool success = false;     // exit code 0
};

struct ProbeLimits {
  std::chrono::milliseconds time_limit{10'000};
  // Per stream; what a program prints beyond this is read and dropped.
  std::size_t output_bytes = 1024 * 1024;
};

// "no answer within 10s" after the time limit, or the system's text of a failure to start or wait
// for the program: "<message> (os error N)".
//
// The program leads a process group of its own; on a time-out the whole group is killed, and with
// it every descendant recorded beforehand, so no helper process of the program outlives the probe.
std::expected<ProbeOutput, std::string> run_with_timeout(const std::filesystem::path& program,
                                                         const std::vector<std::string>& args,
                                                         const ProbeLimits& limits = {});

std::string probe_timeout_text(std::chrono::milliseconds limit);

}  // namespace zuvo::agents
