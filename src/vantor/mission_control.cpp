/*
 * Approves, cancels and resumes missions. Each of the three takes the missions lock, reads the
 * stored mission, refuses a state that does not fit, and takes the database lock for its writes
 * after that. States live in the database, while the engine's tables hold sessions, busy marks and
 * retry notes, so cancel and resume have to change both. Cancel leaves the run number alone;
 * resuming a mission that has tasks raises it, which makes results of the earlier run stop
 * matching.
 */
#include "vantor/mission_control.hpp"

#include "common/try.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_records.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "vantor/running_pass.hpp"

namespace zuvo::vantor {

namespace {

using missions::MissionState;
using missions::TaskState;

Result<missions::Mission> read_control_mission(db::Database& database, const std::string& id) {
  auto locked = database.lock();
  return missions::mission_get(*locked, id);
}

Result<std::vector<missions::MissionTask>> read_tasks(db::Database& database, const std::string& id) {
  auto locked = database.lock();
  return missions::mission_tasks(*locked, id);
}

bool mission_ended(MissionState state) {
  return state == MissionState::Done || state == MissionState::Failed || state == MissionState::Cancelled;
}

// Trailing dots go because the sentence adds its own: the error "tests failed." gives "the
// previous attempt ended (tests failed).". Without an error the task's state is named instead.
std::string retry_note(const missions::MissionTask& task) {
  std::string reason = task.error.value_or("it was " + std::string(missions::to_text(task.state)));
  while (!reason.empty() && reason.back() == '.') reason.pop_back();
  return "the previous attempt ended (" + reason + ").";
}

}  // namespace

Status mission_worktree_ensure(MissionHost& host, const missions::Mission& mission, bool allow_uncommitted) {
  if (mission.worktree_mission) return {};
  auto database = host.db();
  // The repository is examined before the database lock is taken, so other users of the database
  // need not wait for git.
  auto check = TRY(git::worktree_base_check(mission.folder, git::RepoTrust::Trusted));
  if (check.unavailable) {
    return fail(CommandError::invalid_input("one worktree per agent is not possible here: " + *check.unavailable));
  }
  // Either permission is enough: the one given with this call or the one stored when the mission
  // was created.
  if (check.uncommitted_count > 0 && !allow_uncommitted && !mission.allow_uncommitted) {
    return fail(git::uncommitted_changes_error(check.uncommitted_count));
  }
  // Relies on the check having set repo_root and head whenever `unavailable` is empty.
  auto record = git::new_worktree_mission(*check.repo_root, *check.head, check.branch, mission.objective);
  auto locked = database->lock();
  // The record goes in before the mission points to it; if the insert fails, the mission keeps no
  // worktree id and a later call can try again.
  TRY(git::insert_worktree_mission(*locked, record));
  auto update = TRY(locked->prepare("UPDATE vantor_missions SET worktree_mission = ?2, updated_ms = ?3 WHERE id = ?1"));
  update.bind(1, mission.id).bind(2, record.id).bind(3, now_ms());
  return update.run();
}

Status mission_approve(MissionEngine& engine, MissionHost& host, const std::string& id, bool allow_uncommitted) {
  auto held = engine.lock();
  auto database = host.db();
  auto mission = TRY(read_control_mission(*database, id));
  if (mission.state != MissionState::Ready) {
    return fail(CommandError::conflict("only a plan that waits for approval can start (the mission is " +
                                       std::string(missions::to_text(mission.state)) + ")"));
  }
  if (!folder_is_open(host, mission.folder)) return fail(CommandError::conflict("open the mission's folder first"));
  // This takes the database lock itself, so it has to run before the lock below. When it fails the
  // mission is still Ready and can be approved again.
  TRY(mission_worktree_ensure(host, mission, allow_uncommitted));
  auto locked = database->lock();
  TRY(missions::mission_set_state(*locked, id, MissionState::Running));
  return missions::mission_event_add(*locked, id, std::nullopt, "approved", "the plan was approved; the tasks start");
}

Status mission_cancel(MissionEngine& engine, MissionHost& host, const std::string& id) {
  std::vector<std::uint32_t> sessions;
  std::vector<std::string> checks;
  // Kept until the end, so a failed database write is still reported but does not prevent the
  // sessions and checks from being stopped.
  Status outcome;
  {
    auto held = engine.lock();
    auto database = host.db();
    auto mission = TRY(read_control_mission(*database, id));
    if (mission_ended(mission.state)) {
      return fail(CommandError::conflict("the mission is already " + std::string(missions::to_text(mission.state))));
    }
    auto& state = *held;
    // The session id is noted before the entry goes, since it is needed to stop the chat once the
    // lock is released.
    if (auto planner = state.planners.find(id); planner != state.planners.end()) {
      sessions.push_back(planner->second.session_id);
      state.planners.erase(planner);
    }
    auto tasks = TRY(read_tasks(*database, id));
    for (const auto& task : tasks) {
      if (auto agent = state.agents.find(task.id); agent != state.agents.end()) {
        sessions.push_back(agent->second.session_id);
        state.agents.erase(agent);
      }
      // Added for each task whether or not a check is running, so stop() also gets keys that may
      // have nothing to stop.
      checks.push_back(task.id);
    }
    checks.push_back(id);
    state.busy_missions.erase(id);
    state.merge_outcomes.erase(id);
    // An early error return leaves just this lambda, and the database lock goes with it before any
    // process is stopped.
    outcome = [&]() -> Status {
      auto locked = database->lock();
      for (const auto& task : tasks) {
        // Tasks in other states, Done and Failed among them, keep their state and error.
        auto open = task.state == TaskState::Pending || task.state == TaskState::Ready ||
                    task.state == TaskState::Running || task.state == TaskState::Verifying ||
                    task.state == TaskState::Blocked;
        if (!open) continue;
        TRY(missions::task_set_state(*locked, task.id, TaskState::Cancelled, "cancelled with the mission"));
      }
      TRY(missions::mission_set_state(*locked, id, MissionState::Cancelled, "cancelled by you"));
      return missions::mission_event_add(*locked, id, std::nullopt, "cancelled",
                                         "the mission was cancelled; its worktrees stay");
    }();
  }
  // Outside the missions lock: the engine's passes go on while the processes die.
  for (auto session : sessions) host.stop_chat(session, "by you, with its mission");
  for (const auto& key : checks) engine.verify_processes().stop(key);
  return outcome;
}

Status mission_resume(MissionEngine& engine, MissionHost& host, const std::string& id) {
  auto held = engine.lock();
  auto database = host.db();
  auto mission = TRY(read_control_mission(*database, id));
  if (mission.state != MissionState::Cancelled && mission.state != MissionState::Failed) {
    return fail(CommandError::conflict("only a cancelled or failed mission can be resumed (it is " +
                                       std::string(missions::to_text(mission.state)) + ")"));
  }
  auto tasks = TRY(read_tasks(*database, id));
  // With no tasks there is nothing to run again, so the run number and the tables stay as they are
  // and planning starts over.
  if (tasks.empty()) {
    auto locked = database->lock();
    TRY(missions::mission_set_state(*locked, id, MissionState::Planning));
    return missions::mission_event_add(*locked, id, std::nullopt, "resumed", "the mission is planned again");
  }
  auto& state = *held;
  // A new run: what threads of the earlier one still report is dropped, and their marks go.
  ++state.runs[id];
  // The marks would otherwise outlive their run: results of the earlier one are now dropped on the
  // run check, before they clear anything.
  for (const auto& task : tasks) state.busy_tasks.erase(task.id);
  state.busy_missions.erase(id);
  auto locked = database->lock();
  for (const auto& task : tasks) {
    // Other tasks, the Done ones included, are left alone, so finished work is not repeated.
    if (task.state != TaskState::Blocked && task.state != TaskState::Failed && task.state != TaskState::Cancelled) {
      continue;
    }
    // `task` was read before the reset, so the note still sees the old state and error. A task
    // without a worktree gets no note.
    if (task.worktree_id) state.retry_notes.insert_or_assign(task.id, retry_note(task));
    TRY(missions::task_set_state(*locked, task.id, TaskState::Pending));
  }
  TRY(missions::mission_set_report(*locked, id, std::nullopt));
  // mission_approve creates the worktree record on the way to Running, so its absence marks a plan
  // that was not approved.
  if (!mission.worktree_mission) {
    // Never approved: the plan waits for approval again rather than running unseen.
    TRY(missions::mission_set_state(*locked, id, MissionState::Planning));
    TRY(missions::mission_set_state(*locked, id, MissionState::Ready));
    return missions::mission_event_add(*locked, id, std::nullopt, "resumed", "the plan waits for your approval again");
  }
  TRY(missions::mission_set_state(*locked, id, MissionState::Running));
  return missions::mission_event_add(*locked, id, std::nullopt, "resumed", "the mission was resumed");
}

}  // namespace zuvo::vantor
