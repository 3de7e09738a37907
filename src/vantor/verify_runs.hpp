// The mission's verification command, run in one task's worktree when its agent reports back (and
// its work collected as a snapshot when it passes), and once more on the merged result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "db/sqlite.hpp"
#include "verifier/verification.hpp"
#include "vantor/engine_messages.hpp"
#include "vantor/running_checks.hpp"

namespace zuvo::vantor {

// What a check needs of its mission.
struct CheckSetup {
  std::string repo_root;
  std::string folder;  // the mission's folder: the root or a folder inside it
  std::optional<std::string> command;
  std::uint64_t timeout_secs = 600;
};

// A mission opened on a folder inside its repository checks the same folder of a worktree when the
// worktree has it, else the worktree's root. Paths compare byte for byte after dropping trailing "/".
std::filesystem::path verify_folder(const std::filesystem::path& worktree_folder, const CheckSetup& setup);

// Runs `command` in `folder`, entered under `key` in `checks` while its process runs. A cancel may
// come between the pass that asked for the check and its start: `wanted` is asked before the start
// and again once the process is entered (a cancel writes its state before it stops the key's check),
// so a check of a cancelled mission either never starts or is stopped at once.
verifier::Verification verify_command_run(const std::filesystem::path& folder, const std::string& command,
                                         std::uint64_t timeout_secs, const std::string& key, RunningChecks& checks,
                                         const std::function<bool()>& wanted);

struct TaskCheck {
  std::string task_id;
  std::string worktree_id;  // empty when the task has none
  std::uint64_t run = 0;
  CheckSetup setup;
};

// Checks the task's worktree and, when it passed or there is nothing to run, snapshots it under
// `worktree_lock` (taken before the database lock).
TaskChecked task_verify_run(db::Database& database, std::mutex& worktree_lock, RunningChecks& checks,
                             const TaskCheck& check);

MergedChecked final_verify_run(db::Database& database, const std::filesystem::path& review_folder,
                                 const std::string& mission_id, std::uint64_t run, const CheckSetup& setup,
                                 const std::string& command, RunningChecks& checks);

}  // namespace zuvo::vantor
