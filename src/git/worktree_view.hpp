// What the review pane shows of one worktree: everything changed since its base as one diff, and
// the two versions of one file. Both only read.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/diff_text.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

inline constexpr std::size_t kWorktreeDiffLimit = 204800;

struct WorktreeFileVersions {
  std::string path;
  std::optional<std::string> original;
  std::optional<std::string> modified;
};

// {path, original, modified}
void to_json(nlohmann::ordered_json& out, const WorktreeFileVersions& versions);

// Commits and uncommitted files against the base commit, through a temporary index.
Result<DiffText> worktree_diff(db::Database& database, std::string_view id, RepoTrust trust);

// The path stays inside the worktree (checked before anything is read); only regular files are
// read, and neither side may pass the text-file limit.
Result<WorktreeFileVersions> worktree_file(db::Database& database, std::string_view id, std::string_view path,
                                           RepoTrust trust);

}  // namespace zuvo::git
