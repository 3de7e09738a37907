/*
 * Maps modes and efforts to their names by table lookup, and back by comparing against each name
 * in turn.
 */
#include "agents/agent_modes.hpp"

namespace zuvo::agents {

namespace {

// Both tables are indexed by the enum's numeric value without a range check, so their order must
// match the enums: Plan is 2 and gives "plan".
constexpr std::array<std::string_view, 4> kModeNames = {"manual", "editAuto", "plan", "auto"};
constexpr std::array<std::string_view, 5> kEffortNames = {"low", "medium", "high", "xhigh", "max"};

}  // namespace

std::string_view agent_mode_name(AgentMode mode) { return kModeNames[index_of(mode)]; }

std::string_view reasoning_effort_name(ReasoningEffort effort) { return kEffortNames[index_of(effort)]; }

// The comparison is case-sensitive, so "Auto" or an empty name gives none.
std::optional<AgentMode> agent_mode_from_name(std::string_view name) {
  for (auto mode : kAgentModes) {
    if (agent_mode_name(mode) == name) return mode;
  }
  return std::nullopt;
}

std::optional<ReasoningEffort> reasoning_effort_from_name(std::string_view name) {
  for (auto effort : kReasoningEfforts) {
    if (reasoning_effort_name(effort) == name) return effort;
  }
  return std::nullopt;
}

}  // namespace zuvo::agents
