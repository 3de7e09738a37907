// The mission, task and log records, as their rows hold them, and the text forms of the three
// enumerations stored in those rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "missions/report_json.hpp"

namespace zuvo::missions {

// Declaration order matters: the transition tables and the plan rule ("before running") rest on it.
enum class MissionState : std::uint8_t { Draft, Planning, Ready, Running, Integrating, Verifying, Done, Failed, Cancelled };
enum class TaskState : std::uint8_t { Pending, Ready, Running, Verifying, Done, Blocked, Failed, Cancelled };
enum class AgentMode : std::uint8_t { Manual, EditAuto, Plan, Auto };

std::string_view to_text(MissionState state);
std::string_view to_text(TaskState state);
std::string_view to_text(AgentMode mode);
// Exact, case-sensitive matches of the stored texts.
std::optional<MissionState> mission_state_from_text(std::string_view text);
std::optional<TaskState> task_state_from_text(std::string_view text);
std::optional<AgentMode> agent_mode_from_text(std::string_view text);

struct Mission {
  std::string id;
  std::string repo_root;
  std::string folder;
  std::string objective;
  MissionState state = MissionState::Draft;
  std::string planner;
  std::string worker;
  std::optional<AgentMode> mode;
  std::uint32_t max_parallel = 0;
  std::uint32_t max_rounds = 0;
  std::optional<std::string> verify_command;
  std::uint64_t verify_timeout_secs = 0;
  bool allow_uncommitted = false;
  std::optional<std::string> worktree_mission;
  std::optional<std::string> planner_conversation;
  std::optional<Report> report;
  std::optional<std::string> error;
  std::uint64_t created_ms = 0;
  std::uint64_t updated_ms = 0;

  bool operator==(const Mission&) const = default;
};

struct MissionTask {
  std::string id;
  std::string mission_id;
  std::string key;
  std::uint32_t position = 0;
  std::string title;
  std::string detail;
  std::vector<std::string> scope;
  std::string engine;
  TaskState state = TaskState::Pending;
  std::uint32_t rounds = 0;
  std::optional<std::string> worktree_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> summary;
  std::optional<Verification> verification;
  std::optional<std::string> error;
  std::optional<std::uint64_t> started_ms;
  std::optional<std::uint64_t> finished_ms;
  std::uint64_t updated_ms = 0;

  bool operator==(const MissionTask&) const = default;
};

struct MissionEvent {
  std::int64_t id = 0;
  std::string mission_id;
  std::optional<std::string> task_id;
  std::uint64_t at_ms = 0;
  std::string kind;
  std::optional<std::string> detail;

  bool operator==(const MissionEvent&) const = default;
};

// A task's id: the mission's id, a hyphen and the task's key.
std::string task_id_of(std::string_view mission_id, std::string_view key);

}  // namespace zuvo::missions
