// The mission engine and everything it keeps outside the database: which agents run under which
// chat sessions, which tasks and missions have a thread at work, the inbox, its own pass thread, and
// the locks that put all mission work in one order (missions lock before the database lock; the
// worktree lock never together with the missions lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "common/command_error.hpp"
#include "platform/tick_thread.hpp"
#include "vantor/engine_messages.hpp"
#include "vantor/mission_host.hpp"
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
  explicit ChangedMissions(std::shared_ptr<platform::PassWake> wake = nullptr) : wake_(std::move(wake)) {}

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
  const std::shared_ptr<platform::PassWake> wake_;
  std::mutex mutex_;
  std::set<std::string> ids_;
};

class MissionEngine;
using MissionEnginePtr = std::shared_ptr<MissionEngine>;

// The engine of the running program: its tables, its inbox and changed set, and the thread that runs
// its passes with the one host it was started with. Work from outside takes the missions lock
// through `lock()`; a step its caller runs under that lock reaches the tables through `tables()`.
class MissionEngine : public std::enable_shared_from_this<MissionEngine> {
 public:
  // The tables with the missions lock held for the guard's life.
  class Locked {
   public:
    explicit Locked(MissionEngine& engine) : engine_(engine), lock_(engine.missions_lock_) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    EngineState* operator->() const { return &engine_.state_; }
    EngineState& operator*() const { return engine_.state_; }

   private:
    MissionEngine& engine_;
    std::unique_lock<std::mutex> lock_;
  };

  // Called with each mission a pass changed, on the engine's thread.
  using ChangedSink = std::function<void(const std::string& mission_id)>;

  MissionEngine() = default;
  MissionEngine(const MissionEngine&) = delete;
  MissionEngine& operator=(const MissionEngine&) = delete;
  ~MissionEngine();

  Locked lock() { return Locked(*this); }
  // For a pass step or command whose caller holds `lock()`.
  EngineState& tables() { return state_; }

  const std::shared_ptr<Inbox>& inbox() const { return inbox_; }
  ChangedMissions& changed() { return *changed_; }
  // Raised by the inbox and the changed set, for the thread that runs the passes.
  const std::shared_ptr<platform::PassWake>& wake() const { return wake_; }
  RunningChecks& verify_processes() { return *verify_processes_; }
  // Worktree work; never held together with the missions lock.
  std::mutex& worktree_lock() { return worktree_lock_; }

  // Every agent start draws one, even when the start then fails; the first is 1.
  std::uint64_t next_generation() { return ++start_counter_; }
  std::uint64_t generations_drawn() const { return start_counter_; }

  // Starts the engine's thread: a pass every composer tick and whenever the wake is raised, each
  // with `host`, each changed mission handed to `on_changed`. A running engine stays as it is.
  // The engine keeps the host until `stop`.
  Status start(MissionHostPtr host, ChangedSink on_changed);
  // Ends the thread after the pass under way and lets go of the host; the tables stay.
  void stop();
  // The host the engine was started with; empty while it is stopped.
  MissionHostPtr host() const;

 private:
  const std::shared_ptr<platform::PassWake> wake_ = std::make_shared<platform::PassWake>();
  const std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>(wake_);
  const std::shared_ptr<ChangedMissions> changed_ = std::make_shared<ChangedMissions>(wake_);
  const std::shared_ptr<RunningChecks> verify_processes_ = std::make_shared<RunningChecks>();
  std::mutex missions_lock_;
  EngineState state_;  // under missions_lock_
  std::atomic<std::uint64_t> start_counter_{0};
  std::mutex worktree_lock_;

  mutable std::mutex thread_lock_;  // guards the two below; never taken inside a pass
  MissionHostPtr host_;
  std::unique_ptr<platform::TickThread> thread_;
};

}  // namespace zuvo::vantor
