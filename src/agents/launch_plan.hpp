// A start's request and the prepared start that the terminal launch and the chat start share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/catalogue.hpp"
#include "agents/command_line.hpp"
#include "memory/preamble.hpp"
#include "roster/agent_profile.hpp"

namespace zuvo::agents {

struct LaunchRequest {
  std::optional<std::int64_t> profile_id;  // when given, the teammate's engine decides the agent
  std::string agent_id;
  std::optional<std::string> cwd;
  std::optional<std::string> task;
  std::optional<std::string> model;  // blank means the teammate's model
  std::optional<std::string> conversation_id;
  std::optional<std::string> worktree_id;
  std::optional<std::string> mission_id;
  bool resume = false;
  std::optional<bool> fork;
  std::optional<AgentMode> mode;
  std::optional<ReasoningEffort> effort;
};

// How a start treats the earlier conversation.
enum class LaunchOutcome { SameSession, NewWithHistory, NewWithoutState };

// "sameSession", "newWithHistory", "newWithoutState".
std::string_view launch_outcome_name(LaunchOutcome outcome);

using memory::MemoryPreamble;

struct LaunchPlan {
  std::optional<roster::AgentProfile> profile;
  std::filesystem::path program;
  std::filesystem::path cwd;
  std::string title;
  MemoryPreamble memory;
  AgentCommandOptions options;
  // The conversation the started agent writes: the copy's id when copying, else the options' id.
  std::optional<std::string> session_id;
  std::optional<std::string> worktree_id;
  const AgentCatalogueEntry* entry = nullptr;
  std::optional<LaunchOutcome> launch_outcome;
};

}  // namespace zuvo::agents
