// A mission's planner: its prompt and start, and what its messages make of the mission.
#pragma once

#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "vantor/engine_messages.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

std::string planner_prompt(const missions::Mission& mission);

// The caller holds the missions lock. Starts the planner of a planning mission that has none and
// whose folder is open; answers whether the mission changed.
Result<bool> planner_start(const missions::Mission& mission, MissionEngine& engine, MissionHost& host);

// The caller holds the missions lock; as the task messages.
Result<std::optional<std::string>> planner_turn_ended(const TurnEnded& message, MissionEngine& engine,
                                                      MissionHost& host);
Result<std::optional<std::string>> planner_conversation_seen(const ConversationSeen& message, MissionEngine& engine,
                                                             MissionHost& host);
Result<std::optional<std::string>> planner_exited(const AgentExited& message, MissionEngine& engine,
                                                  MissionHost& host);

}  // namespace zuvo::vantor
