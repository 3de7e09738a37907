// The execution modes and reasoning efforts an agent can be started with, and their names as the
// front end, the flag check and the catalogue's per-mode fields use them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zuvo::agents {

enum class AgentMode { Manual, EditAuto, Plan, Auto };
enum class ReasoningEffort { Low, Medium, High, Xhigh, Max };

inline constexpr std::array<AgentMode, 4> kAgentModes = {AgentMode::Manual, AgentMode::EditAuto, AgentMode::Plan,
                                                        AgentMode::Auto};
inline constexpr std::array<ReasoningEffort, 5> kReasoningEfforts = {
    ReasoningEffort::Low, ReasoningEffort::Medium, ReasoningEffort::High, ReasoningEffort::Xhigh,
    ReasoningEffort::Max};

// "manual", "editAuto", "plan", "auto".
std::string_view agent_mode_name(AgentMode mode);
// "low", "medium", "high", "xhigh", "max".
std::string_view reasoning_effort_name(ReasoningEffort effort);
// Exact names only; none for anything else.
std::optional<AgentMode> agent_mode_from_name(std::string_view name);
std::optional<ReasoningEffort> reasoning_effort_from_name(std::string_view name);

constexpr std::size_t index_of(AgentMode mode) { return static_cast<std::size_t>(mode); }
constexpr std::size_t index_of(ReasoningEffort effort) { return static_cast<std::size_t>(effort); }

}  // namespace zuvo::agents
