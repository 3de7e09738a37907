// The index a worktree's collections build their trees in, kept between collections in the
// worktree's own git folder (beside, never in place of, the worktree's index). Its stat data and
// cached trees spare `add -A` re-hashing files and `write-tree` rebuilding folders that have not
// changed since the last collection.
//
// It is trusted only while a key file records the HEAD and the worktree's index it was seeded
// from and the state the last collection left it in (size, times, inode); anything else - a moved
// HEAD, a changed worktree index, a crash part-way, a file written by anyone else - seeds it again
// from the worktree's index, as a first collection would. The tree is always the one a fresh
// index seeded from the worktree's index gives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "git/runner.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::git {

// Held while one worktree is collected, so that collections of it (from any thread or process)
// take turns.
class CollectLock {
 public:
  explicit CollectLock(platform::UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  platform::UniqueFd fd_;
};

// Waits for the collections of the worktree that hold it. None when the worktree has no git folder
// of its own (nothing is kept for it then).
Result<std::optional<CollectLock>> lock_collection(const std::filesystem::path& worktree);

// The tree of the worktree's current files, `head` its commit. The caller holds `lock_collection`.
Result<std::string> collected_tree(const std::filesystem::path& worktree, std::string_view head, RepoTrust trust);

}  // namespace zuvo::git
