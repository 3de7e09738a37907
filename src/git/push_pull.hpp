// Push and pull of a workspace repository's current branch, with the stored GitHub token handed
// to git for a GitHub HTTPS remote. In a folder that is not trusted both are refused: they hand
// over the token and run the remote's transport settings from the repository's own configuration.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

// The folder named by a `repoRoot` argument: the path rule's folder, else the first workspace root
// whose repository's top folder is exactly that text, else the path rule's error.
Result<std::filesystem::path> resolve_repo_argument(std::span<const std::filesystem::path> roots,
                                                    const std::string& text, RepoTrust trust);

// "Pulled".
Result<std::string> git_pull_in(const std::filesystem::path& folder, RepoTrust trust);
// "Pushed <branch> to <remote>"; a branch without upstream is pushed with --set-upstream.
Result<std::string> git_push_in(const std::filesystem::path& folder, RepoTrust trust);

}  // namespace zuvo::git
