// Starting a ready task: its worktree (holding its dependencies' work), its brief, and its worker
// agent as a headless chat session; the outcome on the task and in the mission's log.
#pragma once

#include <vector>

#include "missions/mission_records.hpp"
#include "missions/planned_task.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The records the engine pass read when it chose the task.
struct TaskStartJob {
  missions::MissionTask task;
  missions::Mission mission;
  std::vector<missions::MissionTask> tasks;
  std::vector<missions::MissionEdge> edges;
};

// A thread body: the pass put the task into `busy_tasks`; this takes it out on every path and marks
// the mission changed at the end. Nothing is started when the mission stopped running or the task
// is no longer ready by the time the worktree is there.
void task_start(const TaskStartJob& job, const MissionHostPtr& host, const MissionEnginePtr& engine);

}  // namespace zuvo::vantor
