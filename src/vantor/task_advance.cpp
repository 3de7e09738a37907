/*
 * Carries a task from its agent's report through the check to Done, Failed or another round. A
 * finished turn moves the task from Running to Verifying and spawns a check; task_checked later
 * takes the result and either ends the task or sends the agent a correction and sets it back to
 * Running, which lets the next finished turn in. Agent messages are matched by generation and
 * checks by the mission's run. While a check is out, the task stays in busy_tasks.
 */
#include "vantor/task_advance.hpp"

#include "common/text.hpp"
#include "common/try.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/outcome_texts.hpp"
#include "missions/plan_checks.hpp"
#include "missions/report_json.hpp"
#include "vantor/engine_threads.hpp"
#include "vantor/mission_note.hpp"
#include "vantor/task_memory.hpp"

namespace zuvo::vantor {

namespace {

using missions::MissionState;
using missions::TaskState;
using Changed = Result<std::optional<std::string>>;

constexpr std::size_t kSummaryChars = 4000;
constexpr std::size_t kTaskFailedReplyChars = 300;

// The pointer leads into the agents table and holds only until that entry is erased; the callers
// here just test it for null.
const AgentSlot* current_slot(const EngineState& state, const std::string& task_id, std::uint64_t generation) {
  auto found = state.agents.find(task_id);
  return found != state.agents.end() && found->second.generation == generation ? &found->second : nullptr;
}

struct TaskAndMission {
  missions::MissionTask task;
  missions::Mission mission;
};

// Both rows are read under one hold of the lock, which is released on return so that the handlers
// can take it again.
Result<TaskAndMission> read_both(db::Database& database, const std::string& task_id) {
  auto locked = database.lock();
  auto task = TRY(missions::task_get(*locked, task_id));
  auto mission = TRY(missions::mission_get(*locked, task.mission_id));
  return TaskAndMission{std::move(task), std::move(mission)};
}

// The state is written first and the note follows only if that worked. The lock's block ends
// before mission_note, which is given the database and not the held lock.
Changed fail_task(db::Database& database, const missions::MissionTask& task, const std::string& reason) {
  {
    auto locked = database.lock();
    TRY(missions::task_set_state(*locked, task.id, TaskState::Failed, reason));
  }
  mission_note(database, task.mission_id, task.id, "failed", task.key + " failed: " + reason);
  return std::optional(task.mission_id);
}

}  // namespace

Changed task_turn_ended(const TurnEnded& message, const MissionEnginePtr& engine, const MissionHostPtr& host) {
  if (!current_slot(engine->tables(), message.id, message.generation)) return std::nullopt;
  auto database = host->db();
  const auto [task, mission] = TRY(read_both(*database, message.id));
  // Both must be Running: a second finished turn that arrives during the check finds the task in
  // Verifying and does not start another check.
  if (task.state != TaskState::Running || mission.state != MissionState::Running) return std::nullopt;
  switch (message.outcome) {
    case TurnOutcome::Finished: {
      {
        auto locked = database->lock();
        auto summary = missions::truncate_chars(std::string(trim_ascii_space(message.text)), kSummaryChars);
        TRY(missions::task_set_summary(*locked, task.id, summary));
        TRY(missions::task_set_state(*locked, task.id, TaskState::Verifying));
      }
      mission_note(*database, mission.id, task.id, "verifying",
                   mission.verify_command ? task.key + " reported back; ZUVOFORGE verifies it in its worktree"
                                          : task.key + " reported back; its work is collected (no verification command)");
      // Set before the check is spawned and cleared by task_checked. The two error paths below
      // clear it themselves, because no check will report back to do so.
      engine->tables().busy_tasks.insert(task.id);
      // Read again because the copy above was taken before the summary and state were written.
      auto fresh = [&] {
        auto locked = database->lock();
        return missions::task_get(*locked, task.id);
      }();
      if (!fresh) {
        engine->tables().busy_tasks.erase(task.id);
        return fail(fresh.error());
      }
      // The run is noted now so that task_checked can compare it with the mission's run when the
      // result arrives. A task without a worktree id passes an empty one.
      TaskCheck check{fresh->id, fresh->worktree_id.value_or(""), engine->tables().run_of(mission.id),
                      check_setup(mission)};
      if (auto spawned = spawn_task_check(engine, host, std::move(check)); !spawned) {
        engine->tables().busy_tasks.erase(task.id);
        return fail(spawned.error());
      }
      return std::optional(mission.id);
    }
    case TurnOutcome::Failed: {
      auto reply = std::string(trim_ascii_space(message.text));
      // The agent's own words become the reason if there are any; otherwise a fixed sentence does.
      return fail_task(*database, task,
                       reply.empty() ? "its agent's turn failed" : missions::truncate_chars(reply, kTaskFailedReplyChars));
    }
    // The task stays Running and keeps its slot, so the agent's next turn is still accepted.
    case TurnOutcome::Interrupted:
      mission_note(*database, mission.id, task.id, "note", task.key + " was interrupted; its agent waits in its pane");
      return std::optional(mission.id);
  }
  return std::nullopt;
}

Changed task_conversation_seen(const ConversationSeen& message, MissionEngine& engine, MissionHost& host) {
  if (!current_slot(engine.tables(), message.id, message.generation)) return std::nullopt;
  auto database = host.db();
  auto locked = database->lock();
  TRY(missions::task_set_conversation(*locked, message.id, message.conversation_id));
  return std::nullopt;
}

// The slot is removed whatever the task's state, but only a Running task fails. One in Verifying
// keeps its check: if that passes, the task can still be done, and if it fails, task_checked finds
// no agent to correct it.
Changed task_agent_exited(const AgentExited& message, MissionEngine& engine, MissionHost& host) {
  if (!current_slot(engine.tables(), message.id, message.generation)) return std::nullopt;
  engine.tables().agents.erase(message.id);
  auto database = host.db();
  missions::MissionTask task;
  {
    auto locked = database->lock();
    task = TRY(missions::task_get(*locked, message.id));
  }
  if (task.state != TaskState::Running) return std::nullopt;
  return fail_task(*database, task,
                   "its agent " + missions::agent_end_text(message.code, "ended") + " before it reported back");
}

Changed task_checked(const TaskChecked& message, MissionEngine& engine, MissionHost& host) {
  auto database = host.db();
  auto both = read_both(*database, message.task_id);
  if (!both) {
    // The check is over even though the task could not be read, so its mark is cleared before the
    // error is returned.
    engine.tables().busy_tasks.erase(message.task_id);
    return fail(both.error());
  }
  const auto& [task, mission] = *both;
  // A check of an earlier run: the task may be checked again under the new one.
  if (message.run != engine.tables().run_of(mission.id)) return std::nullopt;
  // Cleared only after the run matched, since the mark may otherwise belong to a newer check of
  // the same task.
  engine.tables().busy_tasks.erase(task.id);
  // The task was moved on by something else, so the result is not stored, but the mission is still
  // reported as changed.
  if (task.state != TaskState::Verifying) return std::optional(mission.id);
  {
    auto locked = database->lock();
    auto update = TRY(locked->prepare("UPDATE vantor_tasks SET verification = ?2, updated_ms = ?3 WHERE id = ?1"));
    // Parameters are bound by number, so ?2 can follow ?3. It gets the report as JSON, or null
    // when there was no verification.
    update.bind(1, task.id).bind(3, now_ms());
    if (message.verification) {
      update.bind(2, missions::verification_json(*message.verification));
    } else {
      update.bind_null(2);
    }
    TRY(update.run());
  }
  const auto& verification = message.verification;
  // No verification counts as passed here, but the task is done only if its work was also
  // collected. The collection otherwise holds NotAttempted or the error that stopped it.
  if (!verification || verification->passed) {
    if (std::holds_alternative<Collected>(message.collection)) {
      {
        auto locked = database->lock();
        TRY(missions::task_set_state(*locked, task.id, TaskState::Done));
      }
      mission_note(*database, mission.id, task.id, "done",
                   task.key + " is done: " +
                       (verification ? "verified and collected" : "collected (not verified: no command)"));
      task_report_to_memory(*database, mission, task, verification);
      return std::optional(mission.id);
    }
    if (std::holds_alternative<NotAttempted>(message.collection)) {
      return fail_task(*database, task, "its work was not collected");
    }
    return fail_task(*database, task,
                     "its work could not be collected: " + std::get<CommandError>(message.collection).message());
  }

  const std::string command = mission.verify_command.value_or("");
  auto outcome = missions::verification_outcome_text(*verification, mission.verify_timeout_secs);
  auto slot = engine.tables().agents.find(task.id);
  // A slot alone is not enough: the host must still know the session. The test against end() comes
  // first because the slot is read after it.
  bool alive = slot != engine.tables().agents.end() && host.chat_info(slot->second.session_id);
  std::optional<std::string> reason;
  // With max_rounds 2, a failed check at rounds 0 sends "correction 1 of 2" and stores 1, and the
  // next sends "correction 2 of 2" and stores 2. A third failure finds 2 < 2 false and ends with
  // "failed after 2 corrections". With max_rounds 0 no correction is sent.
  if (task.rounds < mission.max_rounds && mission.state == MissionState::Running && alive) {
    auto text = missions::correction_message(task.key, task.rounds, mission.max_rounds, command,
                                             mission.verify_timeout_secs, *verification);
    // Sent before anything is stored, so a correction that could not be sent uses up no round and
    // the task fails with the send error in its reason.
    auto sent = host.send_chat(slot->second.session_id, text);
    if (sent) {
      auto locked = database->lock();
      TRY(missions::task_set_rounds(*locked, task.id, task.rounds + 1));
      TRY(missions::task_set_state(*locked, task.id, TaskState::Running));
      TRY(missions::mission_event_add(
          *locked, mission.id, task.id, "correction",
          "the verification of " + task.key + " failed (" + outcome + "); correction " +
              std::to_string(task.rounds + 1) + " of " + std::to_string(mission.max_rounds) + " sent to its agent"));
      return std::optional(mission.id);
    }
    reason = "verification failed (`" + command + "` " + outcome +
             ") and the correction could not be sent: " + sent.error().message();
  } else if (mission.max_rounds != 0 && task.rounds >= mission.max_rounds) {
    reason = "verification failed after " + std::to_string(task.rounds) + " correction" +
             (task.rounds == 1 ? "" : "s") + ": `" + command + "` " + outcome;
  } else if (mission.max_rounds != 0 && !alive) {
    // Reached with rounds left but no live agent. The last branch covers missions without
    // corrections, and a mission that is no longer Running while its agent still lives.
    reason = "verification failed (`" + command + "` " + outcome + ") and its agent is no longer running";
  } else {
    reason = "verification failed: `" + command + "` " + outcome;
  }
  return fail_task(*database, task, *reason);
}

}  // namespace zuvo::vantor
