// What agents' line handlers and the engine's background runs (task checks, integrations, merged
// checks) report to the engine pass, and the inbox they wait in. Agent messages carry the agent's
// generation; the runs' messages carry the run generation of the mission they were started for, so
// a result from before a cancel and resume is never taken for the new run's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/command_error.hpp"
#include "git/worktree_integrate.hpp"
#include "platform/pass_wake.hpp"
#include "verifier/verification.hpp"

namespace zuvo::vantor {

enum class TurnOutcome : std::uint8_t { Finished, Failed, Interrupted };

// `for_task`: a task's worker (id is the task's) or a mission's planner (id is the mission's).
struct TurnEnded {
  bool for_task = true;
  std::string id;
  std::string text;
  std::uint64_t generation = 0;
  TurnOutcome outcome = TurnOutcome::Finished;
};

struct ConversationSeen {
  bool for_task = true;
  std::string id;
  std::string conversation_id;
  std::uint64_t generation = 0;
};

struct AgentExited {
  bool for_task = true;
  std::string id;
  std::optional<std::int32_t> code;
  std::uint64_t generation = 0;
};

// Whether a checked task's work was recorded as a snapshot commit.
struct Collected {};
struct NotAttempted {};
using CollectOutcome = std::variant<Collected, CommandError, NotAttempted>;

struct TaskChecked {
  std::string task_id;
  std::uint64_t run = 0;
  std::optional<verifier::Verification> verification;  // none when the mission has no command
  CollectOutcome collection;
};

struct MergedChecked {
  std::string mission_id;
  std::uint64_t run = 0;
  verifier::Verification verification;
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

using EngineMessage =
    std::variant<TurnEnded, ConversationSeen, AgentExited, TaskChecked, Integrated, MergedChecked>;

// First in, first out; safe from any thread. Every post raises `wake`, when there is one.
class Inbox {
 public:
  explicit Inbox(std::shared_ptr<platform::PassWake> wake = nullptr) : wake_(std::move(wake)) {}

  void post(EngineMessage message) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(message));
    }
    if (wake_) wake_->raise();
  }
  std::deque<EngineMessage> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
  }

 private:
  const std::shared_ptr<platform::PassWake> wake_;
  std::mutex mutex_;
  std::deque<EngineMessage> queue_;
};

}  // namespace zuvo::vantor
