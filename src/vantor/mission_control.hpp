// Approving a mission's plan, cancelling a mission and resuming it.
#pragma once

#include <string>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The mission's worktree record, made from its folder the first time; later calls change nothing.
Status mission_worktree_ensure(MissionHost& host, const missions::Mission& mission, bool allow_uncommitted);

// A plan waiting for approval starts running, once its folder is the open one.
Status mission_approve(MissionEngine& engine, MissionHost& host, const std::string& id, bool allow_uncommitted);

// Stops the planner, every worker and every running check of the mission, and cancels what had not
// ended. The missions lock is released before anything is stopped, so no pass waits for a process
// to die; results of what ran before come back under an earlier run and are dropped.
Status mission_cancel(MissionEngine& engine, MissionHost& host, const std::string& id);

// A cancelled or failed mission runs again from its unfinished tasks, each with a note of how its
// previous attempt ended. A plan that was never approved waits for approval again; a mission
// without a plan is planned again.
Status mission_resume(MissionEngine& engine, MissionHost& host, const std::string& id);

}  // namespace zuvo::vantor
