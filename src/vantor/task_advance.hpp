// What the engine makes of a task's messages: its agent's turns, its conversation, the end of its
// session, and the outcome of its check (done, a correction sent back, or failed with its reason).
#pragma once

#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "vantor/engine_messages.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// The caller holds the missions lock. Answers the id of the mission that changed, none, or the
// error of the step that failed. Messages of an earlier agent of the task, and checks started
// before the mission was cancelled and resumed, change nothing.
Result<std::optional<std::string>> task_turn_ended(const TurnEnded& message, const MissionEnginePtr& engine,
                                                   const MissionHostPtr& host);
Result<std::optional<std::string>> task_conversation_seen(const ConversationSeen& message, MissionEngine& engine,
                                                          MissionHost& host);
Result<std::optional<std::string>> task_agent_exited(const AgentExited& message, MissionEngine& engine,
                                                     MissionHost& host);
Result<std::optional<std::string>> task_checked(const TaskChecked& message, MissionEngine& engine, MissionHost& host);

}  // namespace zuvo::vantor
