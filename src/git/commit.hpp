// Recording the staged changes as a commit, or replacing the last one, and making a folder a
// repository.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

// The message's first line (before the first line feed, a carriage return before it removed), as
// the audit detail.
std::string commit_first_line(std::string_view message);

// Commits in the repository of `folder` (600 s) and answers HEAD's short hash. A blank message
// without `amend` is InvalidInput "commit message is empty" before any git runs; with `amend` the
// last message is kept.
Result<std::string> git_commit_in(const std::filesystem::path& folder, const std::string& message, bool amend,
                                  RepoTrust trust);

// "git init --quiet" in the folder itself.
Status git_init_in(const std::filesystem::path& folder, RepoTrust trust);

}  // namespace zuvo::git
