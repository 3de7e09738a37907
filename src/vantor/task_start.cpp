/*
 * Turns a chosen task into a running agent in two phases. The worktree is prepared first without
 * the engine lock, since that can mean slow git work; then the lock is taken, the records are read
 * again and the agent is started from them. Expected failures, such as a missing worktree or an
 * agent that doesn't start, become a task state plus a log note, while database and plan errors
 * travel up as a Status and are logged by task_start. The engine's tables are changed only under
 * its lock.
 */
#include "vantor/task_start.hpp"

#include "common/try.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_checks.hpp"
#include "missions/plan_store.hpp"
#include "missions/task_brief.hpp"
#include "vantor/line_handler.hpp"
#include "vantor/mission_note.hpp"
#include "vantor/task_worktree.hpp"

namespace zuvo::vantor {

namespace {

using missions::TaskState;

// Covers the whole title, including the "VANTOR " prefix and the task key, so a long key leaves
// less room for the task's own title.
constexpr std::size_t kTitleChars = 80;

struct Fresh {
  missions::Mission mission;
  missions::MissionTask task;
  std::vector<missions::MissionTask> tasks;
  std::vector<missions::MissionEdge> edges;
};

// All four reads share one lock, so the task list and edges match the task and mission read with
// them. The lock is released on return, before start_agent takes it again.
Result<Fresh> read_fresh(db::Database& database, const std::string& mission_id, const std::string& task_id) {
  auto locked = database.lock();
  auto mission = TRY(missions::mission_get(*locked, mission_id));
  auto task = TRY(missions::task_get(*locked, task_id));
  auto tasks = TRY(missions::mission_tasks(*locked, mission_id));
  auto edges = TRY(missions::mission_edges(*locked, mission_id));
  return Fresh{std::move(mission), std::move(task), std::move(tasks), std::move(edges)};
}

// The agent step, under the missions lock. Fails with the error to log.
Status start_agent(const WorktreeStep& worktree, const Fresh& fresh, MissionHost& host, MissionEngine& engine,
                   db::Database& database) {
  const auto& task = fresh.task;
  const auto& mission = fresh.mission;
  // Asked before the worktree result is looked at, so a task cancelled in the meantime isn't
  // overwritten with Blocked or Failed. Leaving here counts as success and logs nothing; a
  // worktree that was made stays recorded on the task for a later start to reuse.
  if (mission.state != missions::MissionState::Running || task.state != TaskState::Ready) return {};
  if (!worktree) {
    const auto& failure = worktree.error();
    // A dependency that has no snapshot yet gives Blocked, while an unknown dependency id gives
    // Failed.
    auto target = failure.conflict ? TaskState::Blocked : TaskState::Failed;
    {
      auto locked = database.lock();
      TRY(missions::task_set_state(*locked, task.id, target, failure.text));
    }
    mission_note(database, mission.id, task.id, failure.conflict ? "blocked" : "failed",
                 task.key + " could not start: " + failure.text);
    return {};
  }
  auto plan = missions::plan_from_tasks(fresh.tasks, fresh.edges);
  auto entry = TRY(missions::plan_entry_for(plan, task.key));
  std::optional<std::string> note;
  // The note is moved out and erased, so it goes into one brief only and a later start doesn't
  // repeat it.
  if (auto found = engine.tables().retry_notes.find(task.id); found != engine.tables().retry_notes.end()) {
    note = std::move(found->second);
    engine.tables().retry_notes.erase(found);
  }
  ChatStart start{.engine = task.engine,
                  .first_message = missions::task_brief(mission.objective, entry, plan, mission.verify_command, note),
                  .title = missions::truncate_chars("VANTOR " + task.key + " \u00b7 " + task.title, kTitleChars),
                  .mission_id = mission.id,
                  .worktree_id = *worktree,
                  .resume_conversation = task.conversation_id,
                  .mode = mission.mode};
  // The same number goes to the line handler and into the task's AgentSlot below, which ties the
  // handler to this particular start of the task.
  auto generation = engine.next_generation();
  auto started = host.start_chat(start, line_handler_new(true, task.id, engine.inbox(), generation));
  if (!started) {
    auto text = started.error().message();
    {
      auto locked = database.lock();
      TRY(missions::task_set_state(*locked, task.id, TaskState::Failed, "the agent could not start: " + text));
    }
    mission_note(database, mission.id, task.id, "failed", task.key + " could not start its agent: " + text);
    return {};
  }
  engine.tables().agents[task.id] = AgentSlot{generation, started->session_id};
  engine.tables().task_sessions[task.id] = started->session_id;
  // Taken only after start_chat has returned, so the database isn't locked while the agent is
  // being launched. The state, the conversation id and the "started" event are then written under
  // this one lock.
  auto locked = database.lock();
  TRY(missions::task_set_state(*locked, task.id, TaskState::Running));
  if (started->conversation_id) TRY(missions::task_set_conversation(*locked, task.id, started->conversation_id));
  return missions::mission_event_add(
      *locked, mission.id, task.id, "started",
      engine_display_name(task.engine) + " works on " + task.key + " in its own worktree");
}

}  // namespace

void task_start(const TaskStartJob& job, const MissionHostPtr& host, const MissionEnginePtr& engine) {
  auto database = host->db();
  auto worktree = task_worktree_step(*database, host->data_dir(), engine->worktree_lock(),
                                     {job.task, job.mission.folder, job.mission.worktree_mission, job.tasks, job.edges});
  auto held = engine->lock();
  // Comes before anything that can fail, so no early return below can leave the task marked busy.
  held->busy_tasks.erase(job.task.id);
  // The lambda gives TRY a place to return to: an error ends only this part, and the note and the
  // changed mark below still follow.
  auto started = [&]() -> Status {
    auto fresh = TRY(read_fresh(*database, job.mission.id, job.task.id));
    return start_agent(worktree, fresh, *host, *engine, *database);
  }();
  if (!started) mission_note(*database, job.mission.id, job.task.id, "error", started.error().message());
  engine->changed().insert(job.mission.id);
}

}  // namespace zuvo::vantor
