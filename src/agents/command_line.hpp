// Turns the options of one agent start into the agent program's arguments, from its catalogue
// row alone. The only place that knows the order of the arguments and refuses what an agent
// cannot do. Pure: reads no files, takes no lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/catalogue.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

struct AgentCommandOptions {
  // On a resume the conversation to resume; on a new start the id to give the new one.
  std::optional<std::string> conversation_id;
  std::optional<std::string> brief;  // standing instructions
  std::optional<std::string> task;   // the first message
  std::optional<std::string> name;   // a name for the conversation
  std::optional<std::string> model;
  std::optional<std::string> fork_session_id;  // the copy's id when a resumed conversation is copied
  bool resume = false;
  bool fork = false;
  std::optional<AgentMode> mode;
  std::optional<ReasoningEffort> effort;
};

inline constexpr std::size_t kLaunchTextMaxChars = 12000;
inline constexpr std::size_t kCommandLineMaxWeight = 30000;

// The argument list (the program itself not included), or InvalidInput naming the agent.
Result<std::vector<std::string>> agent_command_args(const AgentCatalogueEntry& entry,
                                                    const AgentCommandOptions& options);

// Line ends made LF, white space trimmed (blank becomes none), at most 12000 characters and no
// control characters but tab and LF. `label` is "The brief", "The task" or "The name".
Result<std::optional<std::string>> clean_launch_text(std::string_view label, const std::optional<std::string>& text);

// A message that begins with "-" or is one word gets a leading space, so that the agent never
// reads it as an option.
std::string prompt_argument(std::string_view message);

// Sum over the arguments of their length in UTF-16 code units plus 3.
std::size_t command_line_weight(const std::vector<std::string>& args);

}  // namespace zuvo::agents
