/*
 * Moves stored missions and tasks from state to state. Each setter loads the record through
 * mission_store, checks the change against a fixed table, writes the new state and answers the old
 * one. These are separate statements, so the caller's database lock must span the whole call, or
 * the state checked might not be the one replaced. A record that does not read back stops the call
 * before any write.
 */
#include "missions/mission_state_changes.hpp"

#include <initializer_list>

#include "db/durable_writes.hpp"
#include "missions/mission_store.hpp"

namespace zuvo::missions {

namespace {

template <typename State>
bool among(State state, std::initializer_list<State> states) {
  for (State s : states) {
    if (s == state) return true;
  }
  return false;
}

}  // namespace

// No state lists itself, so setting the current state again is refused. Running cannot go straight
// to Done: it passes through Integrating, from where Verifying may be skipped.
bool mission_change_allowed(MissionState from, MissionState to) {
  using S = MissionState;
  switch (from) {
    case S::Draft: return among(to, {S::Planning, S::Ready, S::Cancelled});
    case S::Planning: return among(to, {S::Ready, S::Failed, S::Cancelled});
    case S::Ready: return among(to, {S::Planning, S::Running, S::Cancelled});
    case S::Running: return among(to, {S::Integrating, S::Failed, S::Cancelled});
    case S::Integrating: return among(to, {S::Verifying, S::Done, S::Failed, S::Cancelled});
    case S::Verifying: return among(to, {S::Done, S::Failed, S::Cancelled});
    case S::Done: return false;
    case S::Failed:
    case S::Cancelled: return among(to, {S::Planning, S::Running});
  }
  // Reached only by a value outside the enumerators. With no default case above, compilers can
  // warn when a new state is not handled.
  return false;
}

// Running reaches Done only by way of Verifying, which may also send the task back to Running for
// another round.
bool task_change_allowed(TaskState from, TaskState to) {
  using S = TaskState;
  switch (from) {
    case S::Pending: return among(to, {S::Ready, S::Blocked, S::Cancelled});
    case S::Ready: return among(to, {S::Running, S::Blocked, S::Failed, S::Cancelled});
    case S::Running: return among(to, {S::Verifying, S::Failed, S::Cancelled});
    case S::Verifying: return among(to, {S::Running, S::Done, S::Failed, S::Cancelled});
    case S::Done: return false;
    case S::Blocked: return among(to, {S::Pending, S::Cancelled});
    // An ended task restarts only through Pending, and that is the change on which task_set_state
    // clears its times and rounds.
    case S::Failed:
    case S::Cancelled: return to == S::Pending;
  }
  return false;
}

Result<MissionState> mission_set_state(db::Connection& connection, std::string_view id, MissionState target,
                                       const std::optional<std::string>& reason) {
  auto mission = mission_get(connection, id);
  if (!mission) return fail(std::move(mission.error()));
  if (!mission_change_allowed(mission->state, target)) {
    return fail(CommandError::conflict("a mission that is " + std::string(to_text(mission->state)) + " cannot become " +
                                       std::string(to_text(target))));
  }
  // An approval, a stop or an end taken back by a power cut would run or rerun work unasked.
  db::DurableWrites durable(connection);
  auto statement = connection.prepare("UPDATE vantor_missions SET state = ?2, error = ?3, updated_ms = ?4 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id).bind(2, to_text(target)).bind(3, reason).bind(4, now_ms());
  if (auto done = statement->run(); !done) return fail(std::move(done.error()));
  return mission->state;
}

Result<TaskState> task_set_state(db::Connection& connection, std::string_view id, TaskState target,
                                 const std::optional<std::string>& reason) {
  auto task = task_get(connection, id);
  if (!task) return fail(std::move(task.error()));
  const TaskState before = task->state;
  if (!task_change_allowed(before, target)) {
    return fail(CommandError::conflict("a task that is " + std::string(to_text(before)) + " cannot become " +
                                       std::string(to_text(target))));
  }
  // Taken once, so updated_ms and the started or finished time of one change are equal.
  const std::int64_t now = now_ms();
  // Lives until the function returns, so it spans both the state update and the times update
  // below.
  db::DurableWrites durable(connection);
  auto statement = connection.prepare("UPDATE vantor_tasks SET state = ?2, error = ?3, updated_ms = ?4 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id).bind(2, to_text(target)).bind(3, reason).bind(4, now);
  if (auto done = statement->run(); !done) return fail(std::move(done.error()));

  // Times and rounds follow the state: a reset starts over (the worktree, conversation, summary
  // and last verification stay, so the task can continue where it was), a first start stamps
  // started_ms (a correction round keeps it), an end stamps finished_ms.
  std::string_view times;
  bool with_now = true;
  if (target == TaskState::Pending) {
    times = "UPDATE vantor_tasks SET started_ms = NULL, finished_ms = NULL, rounds = 0 WHERE id = ?1";
    // This statement has no ?2, so there is no time to bind.
    with_now = false;
  } else if (target == TaskState::Running && before == TaskState::Ready) {
    times = "UPDATE vantor_tasks SET started_ms = ?2, finished_ms = NULL WHERE id = ?1";
  } else if (among(target, {TaskState::Done, TaskState::Blocked, TaskState::Failed, TaskState::Cancelled})) {
    // A task can end without having started, as in Pending to Blocked or Ready to Failed, so
    // finished_ms may be set while started_ms is NULL. Blocked to Cancelled stamps it again.
    times = "UPDATE vantor_tasks SET finished_ms = ?2 WHERE id = ?1";
  }
  // Empty for a change to Ready or Verifying, and for Verifying to Running: the times stay as they
  // are.
  if (!times.empty()) {
    auto follow = connection.prepare(times);
    if (!follow) return fail(std::move(follow.error()));
    follow->bind(1, id);
    if (with_now) follow->bind(2, now);
    if (auto done = follow->run(); !done) return fail(std::move(done.error()));
  }
  return before;
}

}  // namespace zuvo::missions
