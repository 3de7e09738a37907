/*
 * Moves a running mission forward by settling pending tasks, starting ready ones and, when none is
 * left, handing the results to integration. The long work is spawned elsewhere; busy_tasks and
 * busy_missions record what is under way, so that a later pass does not start it twice.
 */
#include "vantor/running_pass.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "common/try.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/engine_threads.hpp"
#include "vantor/mission_finish.hpp"
#include "vantor/mission_note.hpp"
#include "vantor/pass_schedule.hpp"

namespace zuvo::vantor {

namespace {

using missions::MissionTask;
using missions::TaskState;

}  // namespace

// Without a workspace root the answer is false. "/work/app/" and "/work/app" count as the same
// folder.
bool folder_is_open(MissionHost& host, std::string_view folder) {
  auto root = host.workspace_root();
  return root && without_trailing_slashes(root->native()) == without_trailing_slashes(folder);
}

Result<bool> running_mission_pass(const missions::Mission& mission, const MissionEnginePtr& engine,
                                  const MissionHostPtr& host) {
  if (!folder_is_open(*host, mission.folder)) return false;
  auto database = host->db();
  std::vector<MissionTask> tasks;
  std::vector<missions::MissionEdge> edges;
  {
    auto locked = database->lock();
    tasks = TRY(missions::mission_tasks(*locked, mission.id));
    edges = TRY(missions::mission_edges(*locked, mission.id));
  }
  bool changed = false;
  // One change at a time, because a change can decide the next. The local copy is updated along
  // with the database, as next_pending_change works from it and would otherwise offer the same
  // change again.
  while (auto change = next_pending_change(tasks, edges)) {
    auto task = std::ranges::find(tasks, change->task_id, &MissionTask::id);
    {
      auto locked = database->lock();
      TRY(missions::task_set_state(*locked, task->id, change->state, change->error));
    }
    task->state = change->state;
    changed = true;
    if (change->state == TaskState::Blocked) {
      mission_note(*database, mission.id, task->id, "blocked", task->key + " is blocked: " + *change->error);
    }
  }

  auto& state = engine->tables();
  for (const auto* task : tasks_to_start(tasks, state.busy_tasks, mission.max_parallel)) {
    // Marked before the spawn, so the work never runs unmarked. A failed spawn takes back only its
    // own mark; tasks started earlier in this loop go on.
    state.busy_tasks.insert(task->id);
    mission_note(*database, mission.id, task->id, "starting", task->key + " starts: " + task->title);
    changed = true;
    if (auto spawned = spawn_task_start({*task, mission, tasks, edges}, host, engine); !spawned) {
      state.busy_tasks.erase(task->id);
      return fail(spawned.error());
    }
  }

  // A task whose start or check is still under way is in busy_tasks and is weighed here along with
  // the stored states.
  if (!tasks_ended(tasks, state.busy_tasks) || state.busy_missions.contains(mission.id)) return changed;
  if (std::ranges::none_of(tasks, [](const MissionTask& t) { return t.state == TaskState::Done; })) {
    TRY(mission_integrate_finish(state, *host, mission, nullptr, std::nullopt, "no task finished"));
    return true;
  }
  {
    auto locked = database->lock();
    TRY(missions::mission_set_state(*locked, mission.id, missions::MissionState::Integrating));
  }
  state.busy_missions.insert(mission.id);
  mission_note(*database, mission.id, std::nullopt, "integrating", "the verified work is merged into the review branch");
  // The tasks and edges are moved into the job, so they must not be used after this.
  IntegrationJob job{mission.id, state.run_of(mission.id), std::move(tasks), std::move(edges), mission.worktree_mission};
  if (auto spawned = spawn_integration(engine, host, std::move(job)); !spawned) {
    state.busy_missions.erase(mission.id);
    return fail(spawned.error());
  }
  return true;
}

}  // namespace zuvo::vantor
