/*
 * Converts the three stored enumerations to and from text, and builds task ids. Each text table is
 * indexed by the enumerator's numeric value, so its entries must stand in declaration order. Both
 * directions use the same table, so a text written by to_text reads back as the same value.
 */
#include "missions/mission_records.hpp"

#include <array>

namespace zuvo::missions {

namespace {

constexpr std::array<std::string_view, 9> kMissionStates = {"draft",       "planning",  "ready", "running",  "integrating",
                                                            "verifying",   "done",      "failed", "cancelled"};
constexpr std::array<std::string_view, 8> kTaskStates = {"pending", "ready",   "running", "verifying",
                                                         "done",    "blocked", "failed",  "cancelled"};
constexpr std::array<std::string_view, 4> kAgentModes = {"manual", "editAuto", "plan", "auto"};

// The index of the match becomes the enumerator: "ready" is at 2 among the mission states but at 1
// among the task states. Unknown text gives nullopt, which the row readers turn into an error.
template <typename Enum, std::size_t N>
std::optional<Enum> find_text(const std::array<std::string_view, N>& texts, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_text(MissionState state) { return kMissionStates[static_cast<std::size_t>(state)]; }
std::string_view to_text(TaskState state) { return kTaskStates[static_cast<std::size_t>(state)]; }
std::string_view to_text(AgentMode mode) { return kAgentModes[static_cast<std::size_t>(mode)]; }

std::optional<MissionState> mission_state_from_text(std::string_view text) {
  return find_text<MissionState>(kMissionStates, text);
}
std::optional<TaskState> task_state_from_text(std::string_view text) { return find_text<TaskState>(kTaskStates, text); }
std::optional<AgentMode> agent_mode_from_text(std::string_view text) { return find_text<AgentMode>(kAgentModes, text); }

// Mission "m1" and key "a" give "m1-a".
std::string task_id_of(std::string_view mission_id, std::string_view key) {
  std::string id(mission_id);
  id += '-';
  id += key;
  return id;
}

}  // namespace zuvo::missions
