/*
 * Takes a mission from its merge result to its end, with a check of the merged work in between
 * when one applies. mission_integrated either finishes the mission or marks it Verifying, keeps
 * the Integration in merge_outcomes and starts the check; mission_merged_checked takes the
 * Integration back out and finishes with the verification. Both compare the run before touching
 * the engine's tables, then the stored state.
 */
#include "vantor/mission_advance_merge.hpp"

#include "common/try.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "vantor/engine_threads.hpp"
#include "vantor/mission_finish.hpp"
#include "vantor/mission_note.hpp"

namespace zuvo::vantor {

namespace {

using missions::MissionState;
using Changed = Result<std::optional<std::string>>;

// The database lock ends on return, so callers can take it again for their own writes.
Result<missions::Mission> read_merge_mission(MissionHost& host, const std::string& id) {
  auto database = host.db();
  auto locked = database->lock();
  return missions::mission_get(*locked, id);
}

Changed finished(const Status& status, const std::string& mission_id) {
  TRY(status);
  return std::optional(mission_id);
}

}  // namespace

Changed mission_integrated(Integrated message, const MissionEnginePtr& engine, const MissionHostPtr& host) {
  auto mission = TRY(read_merge_mission(*host, message.mission_id));
  auto& state = engine->tables();
  // This comes before any table change, because a busy mark may by now belong to a newer run.
  if (message.run != state.run_of(mission.id)) return std::nullopt;
  // Cancelling does not raise the run number, so a cancelled mission can get here with a matching
  // run; its mark is cleared and its state stays.
  if (mission.state != MissionState::Integrating) {
    state.busy_missions.erase(mission.id);
    return std::optional(mission.id);
  }
  if (!message.result) {
    return finished(mission_integrate_finish(state, *host, mission, nullptr, std::nullopt,
                                             "the verified work could not be merged: " + message.result.error().message()),
                    mission.id);
  }
  auto& outcome = message.result->outcome;
  auto database = host->db();
  // With 3 merged and 1 conflict the text reads "3 merged into", the branch, then "; 1 not merged
  // (conflicts)".
  std::string detail = std::to_string(outcome.integrated.size()) + " merged into " + outcome.review_branch;
  if (!outcome.conflicts.empty()) detail += "; " + std::to_string(outcome.conflicts.size()) + " not merged (conflicts)";
  mission_note(*database, mission.id, std::nullopt, "integrated", detail);
  // Without a command, a review path or a single merged worktree there is nothing to check, and
  // the mission finishes directly.
  if (mission.verify_command && outcome.review_path && !outcome.integrated.empty()) {
    {
      auto locked = database->lock();
      TRY(missions::mission_set_state(*locked, mission.id, MissionState::Verifying));
    }
    mission_note(*database, mission.id, std::nullopt, "verifying", "ZUVOFORGE verifies the merged result");
    // Copied first because `outcome` refers into message.result, which the next line moves away.
    std::filesystem::path review = *outcome.review_path;
    state.merge_outcomes.insert_or_assign(mission.id, std::move(*message.result));
    TRY(spawn_merged_check(engine, host, review, mission.id, message.run, check_setup(mission),
                           *mission.verify_command));
    return std::optional(mission.id);
  }
  return finished(mission_integrate_finish(state, *host, mission, &*message.result, std::nullopt, std::nullopt),
                  mission.id);
}

Changed mission_merged_checked(const MergedChecked& message, MissionEngine& engine, MissionHost& host) {
  auto mission = TRY(read_merge_mission(host, message.mission_id));
  auto& state = engine.tables();
  if (message.run != state.run_of(mission.id)) return std::nullopt;
  std::optional<Integration> kept;
  // Taken out before the state is looked at, so the entry does not linger when the mission has
  // left Verifying.
  if (auto found = state.merge_outcomes.find(mission.id); found != state.merge_outcomes.end()) {
    kept = std::move(found->second);
    state.merge_outcomes.erase(found);
  }
  if (mission.state != MissionState::Verifying) {
    state.busy_missions.erase(mission.id);
    return std::optional(mission.id);
  }
  return finished(mission_integrate_finish(state, host, mission, kept ? &*kept : nullptr, message.verification,
                                           std::nullopt),
                  mission.id);
}

}  // namespace zuvo::vantor
