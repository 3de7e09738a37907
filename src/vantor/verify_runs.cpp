/*
 * Runs the verification command for one task or for the merged result, and snapshots a task's
 * worktree afterwards. Both entry points pick the folder with verify_folder and hand over to
 * verify_command_run, which registers the process so that a cancel can stop it. They differ in the
 * key they register, task id or mission id, and in whose cancellation they ask about. A task is
 * snapshotted only if its check passed or there is no command.
 */
#include "vantor/verify_runs.hpp"

#include "common/command_error.hpp"
#include "common/text.hpp"
#include "git/worktree_records.hpp"
#include "git/worktree_snapshot.hpp"
#include "missions/mission_store.hpp"

namespace zuvo::vantor {

namespace fs = std::filesystem;

namespace {

bool task_not_cancelled(db::Database& database, const std::string& task_id) {
  auto locked = database.lock();
  auto task = missions::task_get(*locked, task_id);
  // Only a state that was read as Cancelled stops a check; when the task can't be read, the check
  // goes ahead.
  return !task || task->state != missions::TaskState::Cancelled;
}

bool mission_not_cancelled(db::Database& database, const std::string& mission_id) {
  auto locked = database.lock();
  auto mission = missions::mission_get(*locked, mission_id);
  return !mission || mission->state != missions::MissionState::Cancelled;
}

}  // namespace

fs::path verify_folder(const fs::path& worktree_folder, const CheckSetup& setup) {
  auto root = without_trailing_slashes(setup.repo_root);
  auto folder = without_trailing_slashes(setup.folder);
  // A folder is inside the root only at a path boundary: "/r/app2" is not inside "/r/app".
  if (folder.size() > root.size() + 1 && folder.starts_with(root) && folder[root.size()] == '/') {
    // Root "/r/app", folder "/r/app/web/" and worktree "/w/t1" give "/w/t1/web": the root has 6
    // characters, so the part after its slash starts at 7. A folder equal to the root doesn't get
    // here and uses the worktree itself.
    auto inside = worktree_folder / folder.substr(root.size() + 1);
    std::error_code error;
    // With the error_code form, a path that can't be examined gives false instead of throwing, and
    // the worktree's root is used.
    if (fs::is_directory(inside, error)) return inside;
  }
  return worktree_folder;
}

verifier::Verification verify_command_run(const fs::path& folder, const std::string& command,
                                         std::uint64_t timeout_secs, const std::string& key, RunningChecks& checks,
                                         const std::function<bool()>& wanted) {
  if (!wanted()) {
    verifier::Verification skipped;
    skipped.started_ms = static_cast<std::uint64_t>(now_ms());
    skipped.output = "the check did not start: its mission was cancelled";
    return skipped;
  }
  std::optional<platform::ProcessRecord> entered;
  // Called by run_verification before it reaps the process, while the pid can't yet belong to
  // another one, and once more after it returns. The reset makes the second call do nothing.
  auto leave = [&] {
    if (entered) checks.remove(key, *entered);
    entered.reset();
  };
  auto outcome = verifier::run_verification(
      {command, folder, timeout_secs},
      [&](const platform::ProcessRecord& process) {
        // The shell still waits at its gate during this callback, so a check can be stopped here
        // before any of the command has run. Entering comes before asking, so a cancel that
        // arrives after the question finds the entry.
        entered = process;
        checks.enter(key, process);
        if (!wanted()) checks.stop(key);
      },
      leave);
  leave();
  return outcome;
}

TaskChecked task_verify_run(db::Database& database, std::mutex& worktree_lock, RunningChecks& checks,
                             const TaskCheck& check) {
  TaskChecked message{.task_id = check.task_id, .run = check.run, .verification = {}, .collection = NotAttempted{}};
  // The lambda limits the database lock to this lookup; the command may run until its timeout and
  // must not hold it.
  auto row = [&] {
    auto locked = database.lock();
    return git::worktree_by_id(*locked, check.worktree_id);
  }();
  if (check.setup.command) {
    if (row) {
      message.verification = verify_command_run(verify_folder(row->path, check.setup), *check.setup.command,
                                                check.setup.timeout_secs, check.task_id, checks,
                                                [&] { return task_not_cancelled(database, check.task_id); });
    } else {
      // A worktree that can't be looked up is reported as a check result with the error as its
      // output, and nothing is collected.
      verifier::Verification failed;
      failed.started_ms = static_cast<std::uint64_t>(now_ms());
      failed.output = row.error().message();
      message.verification = std::move(failed);
    }
    // Returns with the collection still NotAttempted, which keeps work that didn't pass apart from
    // a snapshot that was tried and failed.
    if (!message.verification->passed) return message;
  }
  // Taken only after the command has ended, so a long check doesn't hold up other tasks that need
  // this lock.
  std::lock_guard lock(worktree_lock);
  auto snapshot = git::snapshot_worktree(database, check.worktree_id, git::RepoTrust::Trusted);
  if (snapshot) {
    message.collection = Collected{};
  } else {
    message.collection = snapshot.error();
  }
  return message;
}

MergedChecked final_verify_run(db::Database& database, const fs::path& review_folder, const std::string& mission_id,
                                 std::uint64_t run, const CheckSetup& setup, const std::string& command,
                                 RunningChecks& checks) {
  return {mission_id, run,
          verify_command_run(verify_folder(review_folder, setup), command, setup.timeout_secs, mission_id, checks,
                             [&] { return mission_not_cancelled(database, mission_id); })};
}

}  // namespace zuvo::vantor
