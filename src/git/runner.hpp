// The one way the program runs git: fixed leading options and environment, standard input on the
// null device or the caller's bytes, its own session, a time limit after which git and everything it started are killed,
// and every failure as a CommandError of kind Git.
//
// Blocking: callers run it where blocking is allowed (the runtime's pool).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"

namespace zuvo::git {

// Whether the repository's own configuration and attributes may name programs that git runs.
// Untrusted: every program the repository's configuration names is switched off through git's
// environment configuration (git/untrusted.hpp), a work tree configured elsewhere is refused, and
// the callers add --no-textconv --no-ext-diff to diffs and refuse push and pull.
enum class RepoTrust { Trusted, Untrusted };

struct GitOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::int32_t status = 0;  // 128 + signal for a signal death
  // The run was stopped because standard output passed the caller's limit.
  bool stdout_over_limit = false;
};

struct GitEnvVar {
  std::string name;
  std::string value;
};

inline constexpr std::uint32_t kGitTimeoutSecs = 120;
inline constexpr std::uint32_t kGitLongTimeoutSecs = 600;

struct GitRunOptions {
  std::uint32_t timeout_secs = kGitTimeoutSecs;
  std::optional<GitEnvVar> extra_env;
  // Output beyond this stops the run (the text would be refused anyway).
  std::size_t stdout_limit = std::numeric_limits<std::size_t>::max();
  // What git reads on its standard input; empty: the null device.
  std::string_view input;
};

// The leading options of every git child, before the caller's arguments (the same whatever the trust).
std::vector<std::string> git_leading_args(const std::filesystem::path& folder, RepoTrust trust);

Result<GitOutput> run_git_with(const std::filesystem::path& folder, std::span<const std::string> args,
                               RepoTrust trust, const GitRunOptions& options);
// 120 s.
Result<GitOutput> run_git(const std::filesystem::path& folder, std::span<const std::string> args, RepoTrust trust,
                          std::optional<GitEnvVar> extra_env = std::nullopt);
Result<GitOutput> run_git_timeout(const std::filesystem::path& folder, std::span<const std::string> args,
                                  std::uint32_t timeout_secs, RepoTrust trust,
                                  std::optional<GitEnvVar> extra_env = std::nullopt);

// With several variables of the caller's (120 s).
Result<GitOutput> run_git_env(const std::filesystem::path& folder, std::span<const std::string> args, RepoTrust trust,
                              std::span<const GitEnvVar> env);

// Standard output as text (invalid UTF-8 replaced, untrimmed); a non-zero exit is an error
// (`git_exit_error`).
Result<std::string> git_stdout(const std::filesystem::path& folder, std::span<const std::string> args,
                               RepoTrust trust, std::optional<GitEnvVar> extra_env = std::nullopt);
Result<std::string> git_stdout(const std::filesystem::path& folder, std::initializer_list<std::string_view> args,
                               RepoTrust trust);

// Git with git's standard error trimmed, or "git exited with exit code: N" when it is empty.
CommandError git_exit_error(const GitOutput& output);
// `output` when git exited with 0, else `git_exit_error`.
Result<GitOutput> require_success(Result<GitOutput> output);

// "folder does not exist: <folder>", the install hint when git is not on PATH, else the system's
// text for `error` (an errno value).
CommandError git_spawn_error(const std::filesystem::path& folder, int error);

// The first argument that is not an option, "-c" and its setting skipped; empty when none.
std::string git_subcommand(std::span<const std::string> args);
std::string git_timeout_text(std::span<const std::string> args, std::uint32_t timeout_secs);

}  // namespace zuvo::git
