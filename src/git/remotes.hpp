// Which remote a repository pushes to and pulls from, its URL, running git so that the stored
// GitHub token reaches it only through a one-off credential helper reading the child's environment
// (never an argument, a file or this program's own environment), and one sentence for a failed
// push or pull.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

// Only remotes whose URL begins with exactly this get the token.
inline constexpr std::string_view kGitHubWebPrefix = "https://github.com/";
inline constexpr std::string_view kTokenVariable = "ZUVO_GITHUB_TOKEN";

// The upstream's remote, else "origin" when listed, else the first remote; none without remotes.
// Only a failing "git remote" is an error.
Result<std::optional<std::string>> upstream_remote(const std::filesystem::path& folder, RepoTrust trust);
// That remote's URL, trimmed; none when there is no remote or get-url fails.
Result<std::optional<std::string>> remote_url(const std::filesystem::path& folder, RepoTrust trust);

bool takes_github_token(std::string_view url);
// The two "-c" settings placed before the caller's arguments when the token is handed over.
std::vector<std::string> github_credential_args();

// Runs git (600 s) with the token handed over for a GitHub HTTPS remote; otherwise the user's own
// credential set-up applies. A non-zero exit is returned as output.
Result<GitOutput> git_with_github_token(const std::filesystem::path& folder, std::span<const std::string> args,
                                        const std::optional<std::string>& token, RepoTrust trust);

// Git: rejected (pull first), sign-in refused (only git's own authentication errors), diverged; else
// the last non-blank line of standard error, else `fallback`.
CommandError push_pull_error(std::string_view stderr_bytes, std::string_view fallback);

}  // namespace zuvo::git
