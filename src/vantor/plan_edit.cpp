/*
 * Changes a plan before its work begins, either by storing an edited one or by sending the mission
 * back to the planner. Both check the state and write under the missions lock and then the
 * database lock, so the state cannot move in between. Each ends with a log entry.
 */
#include "vantor/plan_edit.hpp"

#include <algorithm>

#include "common/try.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_checks.hpp"
#include "missions/plan_store.hpp"

namespace zuvo::vantor {

using missions::MissionState;

Status mission_set_plan(MissionEngine& engine, MissionHost& host, const std::string& id,
                        std::vector<missions::PlannedTask> plan) {
  // Checked before any lock is taken, so a bad plan is refused without holding up the engine. From
  // here on only the cleaned plan is used.
  auto cleaned = TRY(missions::plan_validate(std::move(plan)));
  auto held = engine.lock();
  auto database = host.db();
  auto locked = database->lock();
  auto mission = TRY(missions::mission_get(*locked, id));
  if (mission.state != MissionState::Ready) {
    return fail(CommandError::conflict("the plan can be edited only while it waits for approval"));
  }
  TRY(missions::mission_plan_store(*locked, id, cleaned, mission.worker));
  auto n = cleaned.size();
  return missions::mission_event_add(*locked, id, std::nullopt, "edited",
                                     "the plan was edited: " + std::to_string(n) + " task" + (n == 1 ? "" : "s"));
}

Status mission_replan(MissionEngine& engine, MissionHost& host, const std::string& id) {
  auto held = engine.lock();
  auto database = host.db();
  auto locked = database->lock();
  auto mission = TRY(missions::mission_get(*locked, id));
  auto tasks = TRY(missions::mission_tasks(*locked, id));
  // A worktree id on any task is the sign that work began.
  bool started = std::ranges::any_of(tasks, [](const auto& task) { return task.worktree_id.has_value(); });
  // A ready mission passes without that test; a failed or cancelled one passes only when no task
  // has a worktree. A done mission is refused.
  bool may = mission.state == MissionState::Ready ||
             ((mission.state == MissionState::Failed || mission.state == MissionState::Cancelled) && !started);
  if (!may) {
    return fail(CommandError::conflict(
        "only a mission whose tasks never started can be planned again; start a new mission instead"));
  }
  TRY(missions::mission_plan_clear(*locked, id));
  // The report described the plan just cleared.
  TRY(missions::mission_set_report(*locked, id, std::nullopt));
  TRY(missions::mission_set_state(*locked, id, MissionState::Planning));
  return missions::mission_event_add(*locked, id, std::nullopt, "replanning", "the mission is planned again");
}

}  // namespace zuvo::vantor
