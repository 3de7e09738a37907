// Everything the mission engine keeps outside the database: which agents run under which chat
// sessions, which tasks and missions have a thread at work, the inbox, and the locks that put all
// mission work in one order (missions lock before the database lock; the worktree lock never
// together with the missions lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "vantor/engine_messages.hpp"
#include "vantor/running_checks.hpp"

namespace zuvo::vantor {

// A running planner or worker; a message with another generation comes from an earlier agent.
struct AgentSlot {
  std::uint64_t generation = 0;
  std::uint32_t session_id = 0;
};

// The tables under the missions lock; all empty at start-up.
struct EngineState {
  std::map<std::string, AgentSlot> agents;    // by task id
  std::map<std::string, AgentSlot> planners;  // by mission id
  // Kept after the agents ended, so a mission's view still shows its sessions.
  std::map<std::string, std::uint32_t> task_sessions;
  std::map<std::string, std::uint32_t> planner_sessions;
  std::set<std::string> busy_tasks;     // a start or check thread is under way
  std::set<std::string> busy_missions;  // an integration or merged check is under way
  std::map<std::string, Integration> merge_outcomes;
  std::map<std::string, std::string> retry_notes;
  // Raised by every resume; the runs' messages carry the value they were started under.
  std::map<std::string, std::uint64_t> runs;

  std::uint64_t run_of(const std::string& mission_id) const {
    auto found = runs.find(mission_id);
    return found == runs.end() ? 0 : found->second;
  }
};

// Every insert raises `wake`, when there is one.
class ChangedMissions {
 public:
  explicit ChangedMissions(std::shared_ptr<PassWake> wake = nullptr) : wake_(std::move(wake)) {}

  void insert(const std::string& mission_id) {
    {
      std::lock_guard lock(mutex_);
      ids_.insert(mission_id);
    }
    if (wake_) wake_->raise();
  }
  std::set<std::string> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(ids_, {});
  }

 private:
  const std::shared_ptr<PassWake> wake_;
  std::mutex mutex_;
  std::set<std::string> ids_;
};

struct MissionEngine {
  // Raised by the inbox and the changed set, for the thread that runs the passes.
  std::shared_ptr<PassWake> wake = std::make_shared<PassWake>();
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>(wake);
  std::shared_ptr<ChangedMissions> changed = std::make_shared<ChangedMissions>(wake);
  std::shared_ptr<RunningChecks> verify_processes = std::make_shared<RunningChecks>();
  std::mutex missions_lock;
  EngineState state;  // under missions_lock
  std::atomic<std::uint64_t> start_counter{0};
  std::mutex worktree_lock;

  // Every agent start draws one, even when the start then fails; the first is 1.
  std::uint64_t next_generation() { return ++start_counter; }
};

using MissionEnginePtr = std::shared_ptr<MissionEngine>;

}  // namespace zuvo::vantor
