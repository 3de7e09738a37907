// The seven coding-agent programs the workbench knows, fixed at build time. Every flag the program
// passes to an agent is read from its row here; nothing else spells one.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "agents/agent_modes.hpp"

namespace zuvo::agents {

// How an interactive session is given its first message.
enum class PromptMode { Positional, Flag, None };

using TextList = std::span<const std::string_view>;

// One constant row; rows live for the whole process and are handed out by reference. An absent
// optional differs from an empty list. Rows name only the fields they have.
struct AgentCatalogueEntry {
  PromptMode prompt_mode;
  std::optional<std::string_view> prompt_flag{};  // present exactly when prompt_mode is Flag
  std::string_view id;                          // the key; also the engine name of teammates and runs
  std::string_view name;                        // display name used in every message about the agent
  std::string_view vendor;
  TextList binaries{};  // program names in order of preference
  TextList version_args{};
  TextList auth_files{};  // under the home folder, written with "/"
  TextList auth_env{};
  std::string_view install_hint;
  std::optional<TextList> resume_last_args{};
  std::string_view noninteractive;
  std::optional<std::string_view> brief_flag{};
  std::optional<std::string_view> name_flag{};
  std::optional<std::string_view> model_flag{};
  std::optional<std::array<TextList, 4>> mode_args{};  // by AgentMode
  std::optional<std::string_view> plan_note{};
  std::optional<std::string_view> effort_prefix{};
  std::array<std::string_view, 5> efforts{};  // by ReasoningEffort; meaningful with effort_prefix only
  std::optional<std::string_view> session_id_flag{};
  std::optional<std::string_view> resume_by_id_flag{};  // a sub-command when it does not begin with "-"
  std::optional<std::string_view> fork_flag{};
  std::optional<std::string_view> settings_flag{};
  std::optional<std::string_view> version_marker{};
  std::optional<std::span<const TextList>> help_args{};  // one argument list per help invocation
};

// All rows, in catalogue order (also the order of detected agents).
std::span<const AgentCatalogueEntry> agent_catalogue();

// The row whose id equals `id` byte for byte; none otherwise.
const AgentCatalogueEntry* agent_catalogue_get(std::string_view id);

}  // namespace zuvo::agents
