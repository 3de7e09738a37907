// The rows of the tables `worktrees` and `worktree_missions` and every statement run on them. The
// caller holds the database lock for each call; an unknown id in an update changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::git {

inline constexpr std::string_view kWorktreeColumns =
    "id, repo_root, path, branch, base_commit, owner, session_id, mission_id, state, snapshot_commit, created_ms, "
    "updated_ms";
inline constexpr std::string_view kMissionColumns =
    "id, repo_root, base_commit, base_branch, objective, review_branch, review_path, review_commit, created_ms, "
    "updated_ms";

struct Worktree {
  std::string id;
  std::string repo_root;
  std::string path;
  std::string branch;
  std::string base_commit;
  std::string owner;
  std::optional<std::uint32_t> session_id;
  std::string mission_id;
  std::string state;
  std::optional<std::string> snapshot_commit;
  std::int64_t created_ms = 0;
  std::int64_t updated_ms = 0;
};

struct WorktreeMission {
  std::string id;
  std::string repo_root;
  std::string base_commit;
  std::optional<std::string> base_branch;
  std::optional<std::string> objective;
  std::string review_branch;
  std::optional<std::string> review_path;
  std::optional<std::string> review_commit;
  std::int64_t created_ms = 0;
  std::int64_t updated_ms = 0;
};

// The text, or null.
inline nlohmann::ordered_json optional_json(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// {id, repoRoot, path, branch, baseCommit, owner, sessionId, missionId, state, snapshotCommit,
// createdMs, updatedMs}
void to_json(nlohmann::ordered_json& out, const Worktree& worktree);
// {id, repoRoot, baseCommit, baseBranch, objective, reviewBranch, reviewPath, reviewCommit,
// createdMs, updatedMs}
void to_json(nlohmann::ordered_json& out, const WorktreeMission& mission);

// A statement parameter: text, a number or NULL.
using SqlValue = std::variant<std::monostate, std::string, std::int64_t>;

Result<Worktree> read_worktree_row(const db::Statement& row);
Result<WorktreeMission> worktree_mission_read_row(const db::Statement& row);

// The first row of a SELECT that lists the worktree columns first; none without a row.
Result<std::optional<Worktree>> worktree_query_one(db::Connection& db, std::string_view sql,
                                                   std::span<const SqlValue> params);
Result<std::vector<Worktree>> worktree_query_all(db::Connection& db, std::string_view sql,
                                                 std::span<const SqlValue> params);

Status insert_worktree(db::Connection& db, const Worktree& worktree);
Status insert_worktree_mission(db::Connection& db, const WorktreeMission& mission);
// NotFound "worktree <id> is not one ZUVOFORGE created".
Result<Worktree> worktree_by_id(db::Connection& db, std::string_view id);
// NotFound "mission <id>".
Result<WorktreeMission> worktree_mission_by_id(db::Connection& db, std::string_view id);
// Rows not removed, oldest first, ties by id; the root compared exactly.
Result<std::vector<Worktree>> worktrees_of_repo(db::Connection& db, std::string_view repo_root);
Result<std::vector<Worktree>> worktrees_of_mission(db::Connection& db, std::string_view mission_id);
// Newest first.
Result<std::vector<WorktreeMission>> missions_of_repo(db::Connection& db, std::string_view repo_root);

Status set_worktree_session(db::Connection& db, std::string_view id, std::optional<std::uint32_t> session);
Status set_snapshot_commit(db::Connection& db, std::string_view id, std::string_view commit);
Status mark_worktree_removed(db::Connection& db, std::string_view id);
Status set_review(db::Connection& db, std::string_view mission_id, const std::optional<std::string>& review_path,
                  const std::optional<std::string>& review_commit);

}  // namespace zuvo::git
