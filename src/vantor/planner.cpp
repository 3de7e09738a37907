/*
 * Takes a mission from Planning to a stored plan, or to an end with a reason. planner_start opens
 * a chat and files its generation and session as the mission's slot in the engine's tables. The
 * message handlers ignore a message whose generation differs from that slot's, and the turn and
 * exit handlers also ignore one once the mission has left Planning. A usable plan is stored and
 * the mission becomes Ready; a bad reply, a failed turn or an early exit goes to
 * mission_integrate_finish. The tables rest on the caller's missions lock, while the database lock
 * is taken here for short stretches.
 */
#include "vantor/planner.hpp"

#include "common/text.hpp"
#include "common/try.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/outcome_texts.hpp"
#include "missions/plan_checks.hpp"
#include "missions/plan_parse.hpp"
#include "missions/plan_store.hpp"
#include "vantor/line_handler.hpp"
#include "vantor/mission_finish.hpp"
#include "vantor/mission_note.hpp"
#include "vantor/running_pass.hpp"

namespace zuvo::vantor {

namespace {

using missions::MissionState;
using Changed = Result<std::optional<std::string>>;

constexpr std::size_t kPlannerFailedReplyChars = 300;

// Why a finished planner turn gave no plan, with what the planner said, cut to a readable length.
std::string planless_reply_text(const std::string& why, std::string_view reply) {
  constexpr std::string_view kSubject = "the planner's reply ";
  // The parser's own sentence may already name the reply.
  auto text = why.starts_with(kSubject) ? why : "the planner's reply holds no usable plan: " + why;
  // Trimmed first, so a reply of nothing but blanks counts as empty. With the reason "no JSON" and
  // such a reply, the text is "the planner's reply holds no usable plan: no JSON; the reply was
  // empty".
  auto said = std::string(trim_ascii_space(reply));
  if (said.empty()) return text + "; the reply was empty";
  return text + ". It replied: “" + missions::truncate_chars(said, kPlannerFailedReplyChars) + "”";
}

// Takes the database lock itself and gives it back on return; both callers call it without holding
// that lock.
Status store_planner_conversation(db::Database& database, const std::string& mission_id,
                                  const std::optional<std::string>& conversation) {
  auto locked = database.lock();
  auto update =
      TRY(locked->prepare("UPDATE vantor_missions SET planner_conversation = ?2, updated_ms = ?3 WHERE id = ?1"));
  update.bind(1, mission_id).bind(2, conversation).bind(3, now_ms());
  return update.run();
}

// Removes the planner's slot and stops its session.
void release_planner(MissionEngine& engine, MissionHost& host, const std::string& mission_id) {
  auto found = engine.tables().planners.find(mission_id);
  if (found == engine.tables().planners.end()) return;
  // Copied before the erase, which invalidates the iterator. The slot goes first and the session
  // is stopped second, so an exit reported by the stopped session no longer matches a slot and
  // planner_exited ignores it.
  auto session = found->second.session_id;
  engine.tables().planners.erase(found);
  host.stop_chat(session, "by the mission once planning was over");
}

// True only while the slot still belongs to the planner that sent the message. If a planner of
// generation 4 was replaced by one of generation 7, a late message carrying 4 is refused; without
// a slot everything is refused.
bool current(const EngineState& state, const std::string& mission_id, std::uint64_t generation) {
  auto found = state.planners.find(mission_id);
  return found != state.planners.end() && found->second.generation == generation;
}

// The database lock ends with this call, so the handlers can take it again for their own writes.
Result<missions::Mission> planning_mission(MissionHost& host, const std::string& id) {
  auto database = host.db();
  auto locked = database->lock();
  return missions::mission_get(*locked, id);
}

// Turns the outcome of finishing a mission into a handler's answer: the error if finishing failed,
// otherwise the mission's id as changed.
Changed planner_ended(const Status& status, const std::string& mission_id) {
  TRY(status);
  return std::optional(mission_id);
}

}  // namespace

// The task and chain limits come from the plan constants, so the prompt follows when they change.
// The verification sentence appears only if the mission has a command. The reply asked for here is
// what planner_turn_ended gives to plan_parse, so the JSON example and the parser must be changed
// together.
std::string planner_prompt(const missions::Mission& mission) {
  std::string verification;
  if (mission.verify_command) {
    verification = "ZUVOFORGE runs `" + *mission.verify_command +
                   "` in each task's worktree when its agent is done, and again on the merged result.\n";
  }
  const auto tasks = std::to_string(missions::kPlanTasksMax);
  const auto chain = std::to_string(missions::kPlanChainMax);
  return "[VANTOR plan] You are the planner of a mission in this repository. Do not change any file and do not run "
         "commands that change anything.\n"
         "Read what you need of the code, then split the objective below into at most " + tasks +
         " tasks for coding agents. Each task runs in its own copy of the repository (a git worktree); tasks without "
         "dependencies between them run at the same time.\n"
         "Rules:\n"
         "- Each task is self-contained and lists the files or folders it changes (scope). Tasks that can run at the "
         "same time must not change the same files.\n"
         "- A task that needs another task's work lists it in dependsOn; its worktree then starts with that work. "
         "Keep chains short (at most " + chain + " tasks).\n"
         "- Prefer a few substantial tasks to many small ones. Do not plan tasks for reviewing, merging or final "
         "testing: ZUVOFORGE verifies and merges the results itself.\n" +
         verification +
         "Reply with a short explanation, then the plan as one JSON object in a ```json block, and nothing after "
         "it:\n"
         "```json\n"
         "{\"tasks\": [{\"id\": \"t1\", \"title\": \"Short imperative title\", \"detail\": \"What to do, and how the "
         "agent knows it is done\", \"scope\": [\"src/parser.ts\"], \"dependsOn\": []}]}\n"
         "```\n"
         "\n"
         "Objective:\n" +
         std::string(trim_ascii_space(mission.objective));
}

// The pump calls this on each pass for a planning mission, so an existing slot or a closed folder
// is an ordinary "nothing changed", not an error.
Result<bool> planner_start(const missions::Mission& mission, MissionEngine& engine, MissionHost& host) {
  if (engine.tables().planners.contains(mission.id) || !folder_is_open(host, mission.folder)) return false;
  // The same number goes to the line handler and into the slot below; that match is what lets
  // current() accept this planner's messages.
  auto generation = engine.next_generation();
  ChatStart start{.engine = mission.planner,
                  .first_message = planner_prompt(mission),
                  .title = "VANTOR planner",
                  .mission_id = mission.id,
                  .worktree_id = std::nullopt,
                  .resume_conversation = std::nullopt,
                  .mode = mission.planner == "codex" ? std::optional(missions::AgentMode::Manual) : std::nullopt};
  auto started = host.start_chat(start, line_handler_new(false, mission.id, engine.inbox(), generation));
  if (!started) {
    // A chat that cannot start ends the mission instead of leaving it in Planning, where the next
    // pass would try again. The answer is true because the mission changed.
    TRY(mission_integrate_finish(engine.tables(), host, mission, nullptr, std::nullopt,
                                 "the planner could not start: " + started.error().message()));
    return true;
  }
  // The slot is filed before the database write. If storing the conversation fails, the error is
  // returned but the slot stays, so the next pass does not start a second planner beside the
  // running one.
  engine.tables().planners[mission.id] = AgentSlot{generation, started->session_id};
  engine.tables().planner_sessions[mission.id] = started->session_id;
  auto database = host.db();
  TRY(store_planner_conversation(*database, mission.id, started->conversation_id));
  mission_note(*database, mission.id, std::nullopt, "planning",
               engine_display_name(mission.planner) + " reads the repository and writes the plan");
  return true;
}

Changed planner_turn_ended(const TurnEnded& message, MissionEngine& engine, MissionHost& host) {
  if (!current(engine.tables(), message.id, message.generation)) return std::nullopt;
  auto mission = TRY(planning_mission(host, message.id));
  // The mission may have left Planning while the message lay in the inbox; its plan is then
  // dropped.
  if (mission.state != MissionState::Planning) return std::nullopt;
  switch (message.outcome) {
    case TurnOutcome::Finished: {
      auto plan = missions::plan_parse(message.text);
      // The planner is released whether or not the reply parsed, since a finished turn is its
      // last. The text was parsed from the message, so nothing more is needed from the session.
      release_planner(engine, host, mission.id);
      if (!plan) {
        return planner_ended(mission_integrate_finish(engine.tables(), host, mission, nullptr, std::nullopt,
                                              planless_reply_text(plan.error().detail(), message.text)),
                     mission.id);
      }
      auto database = host.db();
      auto locked = database->lock();
      // The plan is stored before the state changes, so a mission does not become Ready when
      // storing its plan failed. Both writes and the event share one hold of the database lock.
      TRY(missions::mission_plan_store(*locked, mission.id, *plan, mission.worker));
      TRY(missions::mission_set_state(*locked, mission.id, MissionState::Ready));
      auto n = plan->size();
      TRY(missions::mission_event_add(
          *locked, mission.id, std::nullopt, "planned",
          "the plan has " + std::to_string(n) + " task" + (n == 1 ? "" : "s") + "; it waits for your approval"));
      return std::optional(mission.id);
    }
    case TurnOutcome::Failed: {
      release_planner(engine, host, mission.id);
      auto reply = std::string(trim_ascii_space(message.text));
      // An empty reply gives just "the planner's turn failed"; otherwise the reply follows, cut to
      // the same limit as a planless one.
      auto reason = reply.empty() ? std::string("the planner's turn failed")
                                  : "the planner's turn failed: " + missions::truncate_chars(reply, kPlannerFailedReplyChars);
      return planner_ended(mission_integrate_finish(engine.tables(), host, mission, nullptr, std::nullopt, reason), mission.id);
    }
    // The slot and session are kept and the mission stays in Planning, so a later turn of the same
    // planner can still deliver the plan.
    case TurnOutcome::Interrupted:
      mission_note(*host.db(), mission.id, std::nullopt, "note", "the planner was interrupted; it waits in its pane");
      return std::optional(mission.id);
  }
  return std::nullopt;
}

// Answers no mission even after a successful store, so a new conversation id alone does not put
// the mission among the changed ones.
Changed planner_conversation_seen(const ConversationSeen& message, MissionEngine& engine, MissionHost& host) {
  if (!current(engine.tables(), message.id, message.generation)) return std::nullopt;
  auto database = host.db();
  TRY(store_planner_conversation(*database, message.id, message.conversation_id));
  return std::nullopt;
}

// Only the slot is removed; the session has already ended, so there is nothing to stop. The erase
// comes before the mission is read, so the dead planner loses its slot even if that read fails.
Changed planner_exited(const AgentExited& message, MissionEngine& engine, MissionHost& host) {
  if (!current(engine.tables(), message.id, message.generation)) return std::nullopt;
  engine.tables().planners.erase(message.id);
  auto mission = TRY(planning_mission(host, message.id));
  if (mission.state != MissionState::Planning) return std::nullopt;
  auto reason = "the planner " + missions::agent_end_text(message.code, "ended") + " before it replied with a plan";
  return planner_ended(mission_integrate_finish(engine.tables(), host, mission, nullptr, std::nullopt, reason), mission.id);
}

}  // namespace zuvo::vantor
