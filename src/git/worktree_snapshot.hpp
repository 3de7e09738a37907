// Collecting a worktree: its current files as a commit under "refs/zuvo/snapshots/<id>", built in
// an index of the collection's own (never the worktree's), and the files changed since the
// worktree's base commit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct ChangedFile {
  std::string path;
  std::optional<std::string> orig_path;
  char status = 'M';
};

struct WorktreeSnapshot {
  std::string id;
  std::string commit;
  std::vector<ChangedFile> files;
};

// {path, status, origPath}
void to_json(nlohmann::ordered_json& out, const ChangedFile& file);
// {id, commit, files}
void to_json(nlohmann::ordered_json& out, const WorktreeSnapshot& snapshot);

// The NUL-separated output of `git diff --name-status -M -z`; an incomplete last entry is dropped.
std::vector<ChangedFile> parse_name_status(std::string_view output);
Result<std::vector<ChangedFile>> changed_files(const std::filesystem::path& folder, std::string_view from,
                                               std::string_view to, RepoTrust trust);

// Never changes the worktree's files, index, HEAD or branch. Locks the database itself. Collections
// of one worktree take turns, so each later one sees the snapshot before it.
Result<WorktreeSnapshot> snapshot_worktree(db::Database& database, std::string_view id, RepoTrust trust);

}  // namespace zuvo::git
