// The decisions of an engine pass over one running mission's tasks, apart from the database: which
// pending tasks become ready or blocked, how many may start, and whether the tasks have ended.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "missions/mission_records.hpp"
#include "missions/planned_task.hpp"

namespace zuvo::vantor {

struct PendingChange {
  std::string task_id;
  missions::TaskState state;  // ready or blocked
  std::optional<std::string> error;
};

// The next change of a pending task, plan order: blocked when a dependency stopped ("{key} did not
// finish", the first such dependency in edge order), ready when every dependency is done. None when
// no pending task can move. The caller applies it to its copy before asking again, so a block runs
// down a chain in one pass.
std::optional<PendingChange> next_pending_change(const std::vector<missions::MissionTask>& tasks,
                                                 const std::vector<missions::MissionEdge>& edges);

// The ready tasks to start now, in plan order: running and verifying tasks, and ready ones already
// being started, take places first.
std::vector<const missions::MissionTask*> tasks_to_start(const std::vector<missions::MissionTask>& tasks,
                                                        const std::set<std::string>& busy_tasks,
                                                        std::uint32_t max_parallel);

// Every task done, blocked, failed or cancelled, and none with a thread at work.
bool tasks_ended(const std::vector<missions::MissionTask>& tasks, const std::set<std::string>& busy_tasks);

}  // namespace zuvo::vantor
