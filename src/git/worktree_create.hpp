// Whether worktrees can start from a folder, and making one agent worktree with its mission.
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
#include "git/worktree_records.hpp"

namespace zuvo::git {

inline constexpr std::size_t kOwnerMaxChars = 60;
inline constexpr std::size_t kObjectiveMaxChars = 2000;
inline constexpr std::size_t kUncommittedListed = 20;

struct WorktreeBaseCheck {
  std::string folder;
  std::optional<std::string> repo_root;
  std::optional<std::string> branch;
  std::optional<std::string> head;
  std::vector<std::string> uncommitted;
  std::uint32_t uncommitted_count = 0;
  std::optional<std::string> unavailable;
};

// {folder, repoRoot, branch, head, uncommitted, uncommittedCount, unavailable}
void to_json(nlohmann::ordered_json& out, const WorktreeBaseCheck& check);

// Reads only.
Result<WorktreeBaseCheck> worktree_base_check(const std::filesystem::path& folder, RepoTrust trust);
CommandError uncommitted_changes_error(std::uint32_t count);

// A new mission row (not stored) for a successful check.
WorktreeMission new_worktree_mission(const std::string& repo_root, const std::string& head,
                                     const std::optional<std::string>& branch,
                                     const std::optional<std::string>& objective);

struct WorktreeRequest {
  std::filesystem::path folder;
  std::filesystem::path data_dir;
  std::string owner;
  std::optional<std::string> mission_id;
  std::optional<std::string> objective;
  std::optional<std::string> base;
  bool allow_uncommitted = false;
};

// The folder under the data folder that holds one repository's worktrees.
std::filesystem::path repo_worktrees_folder(const std::filesystem::path& data_dir, const std::string& repo_root);

// Locks the database itself, never while git runs. Nothing is undone when a late step fails.
Result<Worktree> create_worktree(db::Database& database, const WorktreeRequest& request, RepoTrust trust);

}  // namespace zuvo::git
