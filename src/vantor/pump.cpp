/*
 * Gathers the queued messages and the ids already marked as changed, then works under the engine's
 * lock until the pass ends. Messages are handled before the missions are read, so the second half
 * acts on the states they left: a mission whose plan just arrived is Ready and gets no new
 * planner. A message that arrives after the inbox was emptied waits for the next pass.
 */
#include "vantor/pump.hpp"

#include <array>
#include <iostream>
#include <set>

#include "missions/mission_log.hpp"
#include "missions/mission_store.hpp"
#include "vantor/mission_advance_merge.hpp"
#include "vantor/planner.hpp"
#include "vantor/running_pass.hpp"
#include "vantor/task_advance.hpp"

namespace zuvo::vantor {

namespace {

using Changed = Result<std::optional<std::string>>;

// Routes by the message's type, and by for_task where planners and tasks share a type. The last
// branch takes whatever type is left, so a new kind of message needs its own branch before it.
// Integrated is moved from, so a message must not be used again afterwards.
Changed advance(EngineMessage& message, const MissionEnginePtr& engine, const MissionHostPtr& host) {
  return std::visit(
      [&](auto& m) -> Changed {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, TurnEnded>) {
          return m.for_task ? task_turn_ended(m, engine, host) : planner_turn_ended(m, *engine, *host);
        } else if constexpr (std::is_same_v<T, ConversationSeen>) {
          return m.for_task ? task_conversation_seen(m, *engine, *host) : planner_conversation_seen(m, *engine, *host);
        } else if constexpr (std::is_same_v<T, AgentExited>) {
          return m.for_task ? task_agent_exited(m, *engine, *host) : planner_exited(m, *engine, *host);
        } else if constexpr (std::is_same_v<T, TaskChecked>) {
          return task_checked(m, *engine, *host);
        } else if constexpr (std::is_same_v<T, Integrated>) {
          return mission_integrated(std::move(m), engine, host);
        } else {
          return mission_merged_checked(m, *engine, *host);
        }
      },
      message);
}

}  // namespace

std::vector<std::string> vantor_pump(const MissionEnginePtr& engine, const MissionHostPtr& host) {
  auto messages = engine->inbox()->take_all();
  std::set<std::string> changed = engine->changed().take_all();
  auto database = host->db();
  auto held = engine->lock();
  for (auto& message : messages) {
    auto done = advance(message, engine, host);
    if (!done) {
      // A failed message does not stop the ones behind it.
      std::cerr << "VANTOR: " << done.error().message() << '\n';
    } else if (*done) {
      changed.insert(**done);
    }
  }
  constexpr std::array active = {missions::MissionState::Planning, missions::MissionState::Running};
  // Read inside a lambda so that the database lock is released before the loop, whose passes take
  // it themselves.
  auto live = [&] {
    auto locked = database->lock();
    return missions::missions_in_states(*locked, active);
  }();
  // If the read failed, the loop runs over an empty list and the ids gathered so far are still
  // returned.
  for (const auto& mission : live ? *live : std::vector<missions::Mission>{}) {
    auto moved = mission.state == missions::MissionState::Planning ? planner_start(mission, *engine, *host)
                                                                   : running_mission_pass(mission, engine, host);
    if (!moved) {
      // A lasting fault is logged once, not on every pass.
      auto locked = database->lock();
      (void)missions::mission_event_add_once(*locked, mission.id, std::nullopt, "error", moved.error().message());
      changed.insert(mission.id);
    } else if (*moved) {
      changed.insert(mission.id);
    }
  }
  return {changed.begin(), changed.end()};
}

}  // namespace zuvo::vantor
