// What the engine's background runs (task checks, integrations, merged checks) hand back to its
// pass, and the queue they wait in. Every message carries the run generation of the mission it was
// started for, so a result from before a cancel and resume is never taken for the new run's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/command_error.hpp"
#include "git/worktree_integrate.hpp"
#include "kestrix/verification.hpp"

namespace zuvo::vantor {

// Whether a checked task's work was recorded as a snapshot commit.
struct Collected {};
struct NotAttempted {};
using Collection = std::variant<Collected, CommandError, NotAttempted>;

struct TaskVerified {
  std::string task_id;
  std::uint64_t run = 0;
  std::optional<kestrix::Verification> verification;  // none when the mission has no command
  Collection collection;
};

struct MissionVerified {
  std::string mission_id;
  std::uint64_t run = 0;
  kestrix::Verification verification;
};

// The paths each task's work changed, by task id.
using FilesByTask = std::map<std::string, std::vector<std::string>>;

struct Integration {
  git::IntegrationOutcome outcome;
  FilesByTask files;
};

struct Integrated {
  std::string mission_id;
  std::uint64_t run = 0;
  Result<Integration> result;
};

using EngineOutcome = std::variant<TaskVerified, MissionVerified, Integrated>;

// First in, first out; safe from any thread.
class OutcomeQueue {
 public:
  void push(EngineOutcome outcome) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(outcome));
  }
  std::deque<EngineOutcome> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
  }

 private:
  std::mutex mutex_;
  std::deque<EngineOutcome> queue_;
};

}  // namespace zuvo::vantor
