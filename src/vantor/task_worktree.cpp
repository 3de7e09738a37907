/*
 * Finds or makes the worktree for a task and returns its id. A recorded worktree that is still
 * usable wins at once; otherwise the dependencies' worktrees are looked up, their snapshots are
 * folded into one start commit, and a new worktree is created from it and recorded on the task.
 * Making and recording happen under the worktree lock, while the database lock is taken for short
 * reads and writes in between. Each failure carries a text and a flag that decides whether the
 * task is blocked or failed.
 */
#include "vantor/task_worktree.hpp"

#include "common/text.hpp"
#include "common/try.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_conflicts.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_checks.hpp"

namespace zuvo::vantor {

namespace {

constexpr auto kWorktreeTrust = git::RepoTrust::Trusted;

// The recorded worktree when it is still active and its folder is there.
std::optional<std::string> reusable(db::Database& database, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  auto locked = database.lock();
  auto row = git::worktree_by_id(*locked, *id);
  // The row alone isn't enough: a folder deleted from disk can leave its row "active", and the
  // task then gets a new worktree instead of a path that is gone.
  if (!row || row->state != "active" || !git::is_existing_folder(row->path)) return std::nullopt;
  return *id;
}

// The worktree recorded on the task now, which may be newer than the one the pass read: a start of
// the task from before a cancel and resume can still be under way beside the new run's.
std::optional<std::string> recorded_worktree(db::Database& database, const std::string& task_id) {
  auto locked = database.lock();
  auto task = missions::task_get(*locked, task_id);
  // A task that can't be read counts as one without a recorded worktree.
  return task ? task->worktree_id : std::nullopt;
}

// The worktree ids of the task's dependencies, in edge order.
std::expected<std::vector<std::string>, WorktreeFailure> dependency_worktrees(const WorktreeStepInput& input) {
  // The order matters, because dependency_start_commit merges in this order and so it shapes the
  // resulting history. The first dependency that can't be resolved ends the search; its failure
  // has no conflict flag, so the task fails rather than waits.
  std::vector<std::string> out;
  for (const auto& [from, to] : input.edges) {
    if (to != input.task.id) continue;
    auto found = std::ranges::find(input.tasks, from, &missions::MissionTask::id);
    if (found == input.tasks.end()) return std::unexpected(WorktreeFailure{"unknown dependency " + from});
    if (!found->worktree_id) return std::unexpected(WorktreeFailure{found->key + " has no worktree"});
    out.push_back(*found->worktree_id);
  }
  return out;
}

WorktreeFailure failure_of(const CommandError& error) {
  // Only the Conflict kind blocks the task. dependency_start_commit uses it for a dependency
  // without a usable snapshot and for files that don't merge.
  return {error.message(), error.kind() == ErrorKind::Conflict};
}

Status record_task_worktree(db::Database& database, const std::string& task_id, const std::string& worktree_id) {
  auto locked = database.lock();
  auto update = TRY(locked->prepare("UPDATE vantor_tasks SET worktree_id = ?2, updated_ms = ?3 WHERE id = ?1"));
  update.bind(1, task_id).bind(2, worktree_id).bind(3, now_ms());
  return update.run();
}

}  // namespace

Result<std::string> dependency_start_commit(db::Database& database, const std::string& worktree_mission,
                                            std::span<const std::string> dependency_worktrees) {
  TRY(git::validate_worktree_id(worktree_mission));
  git::WorktreeMission mission;
  std::vector<git::Worktree> dependencies;
  {
    auto locked = database.lock();
    mission = TRY(git::worktree_mission_by_id(*locked, worktree_mission));
    for (const auto& id : dependency_worktrees) dependencies.push_back(TRY(git::worktree_by_id(*locked, id)));
  }
  const std::filesystem::path repo = mission.repo_root;
  std::string current = mission.base_commit;
  for (const auto& dependency : dependencies) {
    // Keeps work from a different worktree mission out of this task's history.
    if (dependency.mission_id != mission.id) {
      return fail(CommandError::invalid_input("worktree " + dependency.id + " belongs to another mission"));
    }
    const auto& snapshot = dependency.snapshot_commit;
    // A snapshot that was never taken and one whose commit is no longer in the repository are
    // treated alike.
    if (!snapshot || !git::commit_exists(repo, *snapshot, kWorktreeTrust)) {
      return fail(CommandError::conflict(dependency.owner + " has not been collected yet"));
    }
    // Example: base B, with snapshots X and Y both made directly on B. For X, B is its ancestor,
    // so current becomes X. For Y, neither contains the other, so the trees are merged and current
    // becomes a commit M with parents X and Y. A third dependency whose snapshot is X is skipped,
    // as M already contains it.
    if (TRY(git::is_ancestor(repo, *snapshot, current, kWorktreeTrust))) continue;
    if (TRY(git::is_ancestor(repo, current, *snapshot, kWorktreeTrust))) {
      current = *snapshot;
      continue;
    }
    auto merged = TRY(git::merge_tree_conflicts(repo, current, *snapshot, kWorktreeTrust));
    if (!merged.files.empty()) {
      return fail(CommandError::conflict("the work this builds on conflicts in " + joined(merged.files, ", ")));
    }
    // The accumulated commit is the first parent and the dependency the second. The new commit
    // becomes current, so the next dependency is compared with everything merged so far.
    const std::string parents[] = {current, *snapshot};
    current = TRY(git::commit_tree(repo, merged.tree, parents,
                                   "zuvo: start from " + dependency.owner + " (" + dependency.branch + ")", kWorktreeTrust));
  }
  return current;
}

WorktreeStep task_worktree_step(db::Database& database, const std::filesystem::path& data_dir,
                                std::mutex& worktree_lock, const WorktreeStepInput& input) {
  // A reused worktree is returned before the dependencies are looked at, so their newer snapshots
  // aren't merged into it here.
  if (auto id = reusable(database, input.task.worktree_id)) return *id;
  if (!input.worktree_mission) return std::unexpected(WorktreeFailure{"the mission has no worktrees yet"});
  auto dependencies = dependency_worktrees(input);
  if (!dependencies) return std::unexpected(dependencies.error());

  // Held until the function returns. A second start of the same task waits here and then finds the
  // id the first one recorded; without the second look below, it would make another worktree.
  std::lock_guard lock(worktree_lock);
  // One worktree per task: a start that made it meanwhile is the one this start uses.
  if (auto id = reusable(database, recorded_worktree(database, input.task.id))) return *id;
  // Stays empty for a task without dependencies, so the request then names no start commit.
  std::optional<std::string> base;
  if (!dependencies->empty()) {
    auto start = dependency_start_commit(database, *input.worktree_mission, *dependencies);
    if (!start) return std::unexpected(failure_of(start.error()));
    base = std::move(*start);
  }
  git::WorktreeRequest request{.folder = input.mission_folder,
                               .data_dir = data_dir,
                               .owner = missions::truncate_chars(input.task.key + " " + input.task.title, git::kOwnerMaxChars),
                               .mission_id = input.worktree_mission,
                               .objective = std::nullopt,
                               .base = base,
                               .allow_uncommitted = true};
  auto made = git::create_worktree(database, request, kWorktreeTrust);
  // The error's kind is dropped on purpose of the flag: whatever went wrong while creating the
  // worktree, the task fails and isn't blocked.
  if (!made) return std::unexpected(WorktreeFailure{"its worktree could not be made: " + made.error().message()});

  if (auto recorded = record_task_worktree(database, input.task.id, made->id); !recorded) {
    return std::unexpected(WorktreeFailure{recorded.error().message()});
  }
  return made->id;
}

}  // namespace zuvo::vantor
