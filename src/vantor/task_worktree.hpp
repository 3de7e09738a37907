// The worktree a task starts in: its recorded one while it is still there, else a new one whose
// first commit already holds the collected work of every task it depends on.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"
#include "missions/planned_task.hpp"

namespace zuvo::vantor {

// The task's id, key, title and recorded worktree are read; the other tasks resolve its edges.
struct WorktreeStepInput {
  missions::MissionTask task;
  std::string mission_folder;
  std::optional<std::string> worktree_mission;
  std::vector<missions::MissionTask> tasks;
  std::vector<missions::MissionEdge> edges;
};

// Why a task could not get its worktree; `conflict` when the work it builds on is not ready or does
// not merge, which blocks the task rather than failing it.
struct WorktreeFailure {
  std::string text;
  bool conflict = false;
};

using WorktreeStep = std::expected<std::string, WorktreeFailure>;

// The commit a task with dependencies starts from: the worktree mission's base with each
// dependency's snapshot brought in, in order, by fast-forward or by a merge commit. Git runs
// without the database lock.
Result<std::string> dependency_start_commit(db::Database& database, const std::string& worktree_mission,
                                            std::span<const std::string> dependency_worktrees);

// The task's worktree id. Holds `worktree_lock` over making the worktree and recording it on the
// task; reusing a recorded worktree takes no lock and changes nothing.
WorktreeStep task_worktree_step(db::Database& database, const std::filesystem::path& data_dir,
                                std::mutex& worktree_lock, const WorktreeStepInput& input);

}  // namespace zuvo::vantor
