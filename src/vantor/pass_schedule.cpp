/*
 * Decides from plain copies of tasks and edges what a pass should do next, changing nothing
 * itself. Pending tasks move to ready or blocked, ready ones are picked while places are free, and
 * the end is reached when no task can move or is being worked on.
 */
#include "vantor/pass_schedule.hpp"

#include <algorithm>

namespace zuvo::vantor {

namespace {

using missions::MissionTask;
using missions::TaskState;

bool stopped(TaskState state) {
  return state == TaskState::Blocked || state == TaskState::Failed || state == TaskState::Cancelled;
}

}  // namespace

std::optional<PendingChange> next_pending_change(const std::vector<MissionTask>& tasks,
                                                 const std::vector<missions::MissionEdge>& edges) {
  for (const auto& task : tasks) {
    if (task.state != TaskState::Pending) continue;
    const MissionTask* stopped_dependency = nullptr;
    bool all_done = true;
    for (const auto& [from, to] : edges) {
      if (to != task.id) continue;
      auto found = std::ranges::find(tasks, from, &MissionTask::id);
      // An edge from a task that is not in the list holds nothing back.
      if (found == tasks.end()) continue;
      if (stopped(found->state) && !stopped_dependency) stopped_dependency = &*found;
      all_done = all_done && found->state == TaskState::Done;
    }
    // Blocking wins over waiting: one stopped dependency is enough, even while others still run. A
    // task without dependencies falls through to ready.
    if (stopped_dependency) return PendingChange{task.id, TaskState::Blocked, stopped_dependency->key + " did not finish"};
    if (all_done) return PendingChange{task.id, TaskState::Ready, std::nullopt};
  }
  return std::nullopt;
}

std::vector<const MissionTask*> tasks_to_start(const std::vector<MissionTask>& tasks,
                                               const std::set<std::string>& busy_tasks, std::uint32_t max_parallel) {
  std::size_t busy = 0;
  for (const auto& task : tasks) {
    busy += task.state == TaskState::Running || task.state == TaskState::Verifying ||
            (task.state == TaskState::Ready && busy_tasks.contains(task.id));
  }
  // With a limit of 3, one task running and one being started, 1 place is free. The comparison
  // keeps the unsigned subtraction from wrapping when more are busy than allowed.
  std::size_t free = max_parallel > busy ? max_parallel - busy : 0;
  std::vector<const MissionTask*> out;
  for (const auto& task : tasks) {
    if (out.size() == free) break;
    if (task.state == TaskState::Ready && !busy_tasks.contains(task.id)) out.push_back(&task);
  }
  return out;
}

// An empty list counts as ended.
bool tasks_ended(const std::vector<MissionTask>& tasks, const std::set<std::string>& busy_tasks) {
  return std::ranges::all_of(tasks, [&](const MissionTask& task) {
    return (task.state == TaskState::Done || stopped(task.state)) && !busy_tasks.contains(task.id);
  });
}

}  // namespace zuvo::vantor
