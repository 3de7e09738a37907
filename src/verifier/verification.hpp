// Running one verification command: `/bin/sh -c` in a folder, with a time-out, keeping the tail of
// what it printed. Shared by the KESTRIX rounds, worktree verification and mission verification.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "platform/proc.hpp"

namespace zuvo::verifier {

// The most output an outcome keeps, in bytes.
inline constexpr std::size_t kVerificationOutputLimit = 12288;

struct Verification {
  std::uint64_t started_ms = 0;
  std::uint64_t duration_ms = 0;
  std::optional<std::int32_t> exit_code;
  bool timed_out = false;
  bool passed = false;
  std::string output;

  bool operator==(const Verification&) const = default;
};

// What every caller accepts as a verification command: one line of at most 500 characters after
// trimming. Answers the trimmed command.
Result<std::string> checked_verification_command(std::string_view command);
// A verification time-out: 10 s to 1 h.
Status checked_verification_timeout(std::uint64_t timeout_secs);

// Keys startedMs, durationMs, exitCode, timedOut, passed, output, in that order.
nlohmann::ordered_json to_json(const Verification& verification);
Verification verification_from_json(const nlohmann::json& value);

struct VerificationRequest {
  std::string command;  // one argument of `/bin/sh -c`, never re-parsed here
  std::filesystem::path folder;
  std::uint64_t timeout_secs = 600;
};

// The running command's process (its session leader), for a caller that may kill it meanwhile.
using VerificationStarted = std::function<void(const platform::ProcessRecord& process)>;
// Runs on the calling thread as soon as the command's own process has ended (not yet reaped), before
// any output it left open is drained.
using VerificationEnded = std::function<void()>;

// Blocks until the command has ended, or was killed at its time-out, and its output is collected.
// `started` runs on the calling thread right after the start. Output that a background child keeps
// open is waited for only briefly after the command ended; what it leaves behind is killed.
Verification run_verification(const VerificationRequest& request, const VerificationStarted& started = {},
                              const VerificationEnded& ended = {});

// Kills a verification's process session and everything recorded under it, unless the pid now
// names another process.
void kill_verification(const platform::ProcessRecord& process);

// The last `limit` bytes of `text`, the cut moved forward to a character boundary.
std::string utf8_tail(std::string_view text, std::size_t limit);

}  // namespace zuvo::verifier
