// The worktrees and missions of the workspace's repository with what git says about each now.
// Only reads; a failed read of one worktree empties that field alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "git/runner.hpp"
#include "git/status.hpp"
#include "git/worktree_records.hpp"

namespace zuvo::git {

struct WorktreeInfo {
  Worktree row;
  bool present = false;
  std::optional<std::string> head;
  std::vector<GitFileStatus> changes;
  std::uint32_t commits_ahead = 0;
};

struct WorktreeMissionInfo {
  WorktreeMission row;
  bool review_present = false;
};

// The row's keys, then present, head, changes, commitsAhead.
void to_json(nlohmann::ordered_json& out, const WorktreeInfo& info);
// The row's keys, then reviewPresent.
void to_json(nlohmann::ordered_json& out, const WorktreeMissionInfo& info);

// An optional "+" and decimal digits that fit 32 bits; none otherwise.
std::optional<std::uint32_t> parse_count(std::string_view text);

Result<std::vector<WorktreeInfo>> list_worktrees(db::Database& database, const std::filesystem::path& folder,
                                                 RepoTrust trust);
Result<std::vector<WorktreeMissionInfo>> list_worktree_missions(db::Database& database,
                                                                const std::filesystem::path& folder, RepoTrust trust);

}  // namespace zuvo::git
