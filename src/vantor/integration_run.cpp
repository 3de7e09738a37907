/*
 * Gathers the files that finished tasks changed, merges their worktrees, and shapes report entries
 * from the outcome. integration_run gets its order from merge_order, reads the changed files under
 * short database locks, and takes the worktree lock just before the merge. Success or failure
 * travels inside the returned Integrated beside the mission id and run, so a receiver can tell
 * which run it belongs to. report_task and sort_by_integration then work on plain values, matching
 * by task id and by worktree id.
 */
#include "vantor/integration_run.hpp"

#include <algorithm>

#include "common/try.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"
#include "git/worktree_snapshot.hpp"
#include "missions/plan_checks.hpp"

namespace zuvo::vantor {

namespace {

constexpr auto kIntegrationTrust = git::RepoTrust::Trusted;

// The paths the worktree's collected work changed; empty when anything is missing.
std::vector<std::string> files_of(db::Database& database, const std::string& worktree_id) {
  if (!git::validate_worktree_id(worktree_id)) return {};
  // The lambda ends the database lock as soon as the row is read, so the git calls below do not
  // hold it.
  auto row = [&] {
    auto locked = database.lock();
    return git::worktree_by_id(*locked, worktree_id);
  }();
  if (!row || !row->snapshot_commit || !git::commit_exists(row->repo_root, *row->snapshot_commit, kIntegrationTrust)) return {};
  auto changed = git::changed_files(row->repo_root, row->base_commit, *row->snapshot_commit, kIntegrationTrust);
  if (!changed) return {};
  std::vector<std::string> paths;
  for (const auto& file : *changed) paths.push_back(file.path);
  return paths;
}

// The pointer leads into `tasks`, so it is good while that vector is unchanged; null when no task
// has the key.
const missions::MissionTask* task_with_key(const std::vector<missions::MissionTask>& tasks, const std::string& key) {
  auto found = std::ranges::find(tasks, key, &missions::MissionTask::key);
  return found == tasks.end() ? nullptr : &*found;
}

}  // namespace

Result<std::vector<const missions::MissionTask*>> merge_order(const IntegrationJob& job) {
  auto plan = missions::plan_from_tasks(job.tasks, job.edges);
  auto depths = TRY(missions::plan_cycle_check(plan));
  std::vector<std::string> keys;
  for (const auto& entry : plan) keys.push_back(entry.key);
  // Stability keeps plan order among equal depths: keys a, b, c with depths 1, 0, 0 become b, c,
  // a.
  std::ranges::stable_sort(keys, {}, [&](const std::string& key) { return depths.at(key); });
  std::vector<const missions::MissionTask*> order;
  for (const auto& key : keys) {
    // A key whose task is not done, or is done without a worktree, drops out here. The pointers
    // lead into job.tasks, so the job must outlive the order.
    auto found = std::ranges::find_if(job.tasks, [&](const missions::MissionTask& task) {
      return task.key == key && task.state == missions::TaskState::Done;
    });
    if (found != job.tasks.end() && found->worktree_id) order.push_back(&*found);
  }
  return order;
}

Integrated integration_run(db::Database& database, const std::filesystem::path& data_dir, std::mutex& worktree_lock,
                           const IntegrationJob& job) {
  Integrated message{job.mission_id, job.run, fail(CommandError::internal("the mission has no worktrees"))};
  if (!job.worktree_mission) return message;
  // Inside the lambda an early error return fills message.result, and the mission id and run still
  // reach the caller.
  message.result = [&]() -> Result<Integration> {
    auto order = TRY(merge_order(job));
    std::vector<std::string> ids;
    FilesByTask files;
    for (const auto* task : order) {
      ids.push_back(*task->worktree_id);
      // Files that cannot be read give an empty list and do not stop the merge.
      files[task->id] = files_of(database, *task->worktree_id);
    }
    std::lock_guard lock(worktree_lock);
    auto outcome = TRY(git::integrate_worktrees(database, data_dir, *job.worktree_mission, ids, kIntegrationTrust));
    return Integration{std::move(outcome), std::move(files)};
  }();
  return message;
}

missions::ReportTask report_task(const missions::MissionTask& task, const Integration* integration,
                                 std::optional<std::string> note) {
  missions::ReportTask entry{task.key, task.title, {}, std::move(note)};
  if (integration) {
    if (auto found = integration->files.find(task.id); found != integration->files.end()) entry.files = found->second;
  }
  return entry;
}

void sort_by_integration(std::vector<missions::ReportTask>& entries, const std::vector<missions::MissionTask>& tasks,
                         const git::IntegrationOutcome& outcome) {
  // The position is the index in outcome.integrated, or its size when nothing matches. With w2, w1
  // integrated, entries for w1, w3, w2 get 1, 2, 0 and end up as w2, w1, w3.
  auto position = [&](const missions::ReportTask& entry) {
    const auto* task = task_with_key(tasks, entry.key);
    if (!task || !task->worktree_id) return outcome.integrated.size();
    auto found = std::ranges::find(outcome.integrated, *task->worktree_id);
    return static_cast<std::size_t>(found - outcome.integrated.begin());
  };
  std::ranges::stable_sort(entries, {}, position);
}

}  // namespace zuvo::vantor
