// What the last run left half done, repaired on the fresh connection before any other thread
// can use it. Every step drops its own failure silently and the next step still runs.
#pragma once

#include <cstdint>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo {

inline constexpr const char* kAppClosedReason = "app closed";

void startup_repair(db::Connection& connection);

// Ends every agent run that has no end yet with "app closed"; also the exit handler's step.
Status close_open_agent_runs(db::Connection& connection);

// Messages that were being typed become failed; every target with pending messages is paused,
// so nothing is typed after a restart until the user resumes the queue.
Status fail_interrupted_composer_messages(db::Connection& connection);

// Terminal and chat session numbers start again with every run.
Status clear_worktree_sessions(db::Connection& connection);

// Missions that were planning, running, integrating or verifying are cancelled, with their
// ready, running and verifying tasks, and their log gains an "interrupted" entry. Plain SQL on
// the mission tables: the mission store's checked state changes allow each of these moves.
Status cancel_interrupted_missions(db::Connection& connection);

}  // namespace zuvo
