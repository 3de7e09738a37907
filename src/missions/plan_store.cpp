/*
 * Writes, clears and reads a mission's plan as rows of tasks and edges. mission_plan_store and
 * mission_plan_clear first test whether the plan may change and then do their deleting and
 * inserting inside one transaction, sharing delete_plan. Task ids are derived from mission id and
 * key, so edges can be written without looking up the tasks they join. Callers must pass a plan
 * that has already been checked, since nothing here tests its keys or dependencies.
 */
#include "missions/plan_store.hpp"

#include "missions/mission_store.hpp"

namespace zuvo::missions {

namespace {

std::string scope_json(const std::vector<std::string>& scope) {
  // Starting from an explicit array makes an empty scope "[]"; a default json value would be
  // written as "null".
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : scope) list.push_back(entry);
  // The replace handler swaps invalid UTF-8 for a replacement character, where the default would
  // throw.
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Opens no transaction of its own, so callers must supply one. Edges go first, so that at no point
// does an edge name a task already deleted.
Status delete_plan(db::Connection& connection, std::string_view mission_id) {
  for (std::string_view sql : {"DELETE FROM vantor_edges WHERE mission_id = ?1", "DELETE FROM vantor_tasks WHERE mission_id = ?1"}) {
    auto statement = connection.prepare(sql);
    if (!statement) return fail(std::move(statement.error()));
    statement->bind(1, mission_id);
    if (auto done = statement->run(); !done) return done;
  }
  return {};
}

}  // namespace

Result<std::vector<MissionTask>> mission_plan_store(db::Connection& connection, std::string_view mission_id,
                                                    const std::vector<PlannedTask>& plan, std::string_view engine) {
  auto mission = mission_get(connection, mission_id);
  if (!mission) return fail(std::move(mission.error()));
  // This relies on the order of the MissionState values: Running and everything declared after it
  // refuse a new plan.
  if (mission->state >= MissionState::Running) {
    return fail(CommandError::conflict("the plan can only change before the mission runs"));
  }
  // One time is used for the tasks and the mission, so their updated_ms agree.
  const std::int64_t now = now_ms();
  std::vector<MissionTask> tasks;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    MissionTask task;
    task.id = task_id_of(mission_id, plan[i].key);
    task.mission_id = std::string(mission_id);
    task.key = plan[i].key;
    // The position is the index in `plan`, so the order of the given list is what gets stored.
    task.position = static_cast<std::uint32_t>(i);
    task.title = plan[i].title;
    task.detail = plan[i].detail;
    task.scope = plan[i].scope;
    task.engine = std::string(engine);
    task.state = TaskState::Pending;
    task.updated_ms = static_cast<std::uint64_t>(now);
    tasks.push_back(std::move(task));
  }
  auto stored = db::in_transaction(connection, [&]() -> Status {
    if (auto cleared = delete_plan(connection, mission_id); !cleared) return cleared;
    // kTaskColumns must name eighteen columns in the order of these values: nine bound, a 0, seven
    // NULLs and the time. The fixed values give each task a fresh start whatever its predecessor
    // with the same key had recorded.
    auto insert = connection.prepare("INSERT INTO vantor_tasks (" + std::string(kTaskColumns) +
                                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, NULL, NULL, NULL, NULL, NULL, "
                                     "NULL, NULL, ?10)");
    if (!insert) return fail(std::move(insert.error()));
    for (const auto& task : tasks) {
      insert->bind(1, task.id).bind(2, task.mission_id).bind(3, task.key).bind(4, static_cast<std::int64_t>(task.position));
      insert->bind(5, task.title).bind(6, task.detail).bind(7, scope_json(task.scope)).bind(8, task.engine);
      // This text and TaskState::Pending above must agree, because the returned tasks are the ones
      // built in memory and are not read back.
      insert->bind(9, "pending").bind(10, now);
      if (auto done = insert->run(); !done) return done;
      // SQLite refuses to bind new values to a statement that has run and was not reset.
      if (auto reset = insert->reset(); !reset) return reset;
    }
    auto edge = connection.prepare("INSERT INTO vantor_edges (mission_id, from_task, to_task) VALUES (?1, ?2, ?3)");
    if (!edge) return fail(std::move(edge.error()));
    for (const auto& planned : plan) {
      for (const auto& dependency : planned.depends_on) {
        // The edge runs from the task depended on to the dependent one: if b depends on a,
        // from_task is a's id and to_task is b's.
        edge->bind(1, mission_id).bind(2, task_id_of(mission_id, dependency)).bind(3, task_id_of(mission_id, planned.key));
        if (auto done = edge->run(); !done) return done;
        if (auto reset = edge->reset(); !reset) return reset;
      }
    }
    auto touch = connection.prepare("UPDATE vantor_missions SET updated_ms = ?2 WHERE id = ?1");
    if (!touch) return fail(std::move(touch.error()));
    touch->bind(1, mission_id).bind(2, now);
    return touch->run();
  });
  if (!stored) return fail(std::move(stored.error()));
  return tasks;
}

Status mission_plan_clear(db::Connection& connection, std::string_view mission_id) {
  auto tasks = mission_tasks(connection, mission_id);
  if (!tasks) return fail(std::move(tasks.error()));
  // A worktree on a single task is enough to keep the whole plan. A mission with no tasks passes
  // this check.
  for (const auto& task : *tasks) {
    if (task.worktree_id) return fail(CommandError::conflict("tasks of this mission have run; its plan stays"));
  }
  return db::in_transaction(connection, [&] { return delete_plan(connection, mission_id); });
}

Result<std::vector<MissionEdge>> mission_edges(db::Connection& connection, std::string_view mission_id) {
  // SQLite promises no order without ORDER BY. The rowid follows the inserts, which keeps each
  // task's dependencies in the order of its depends_on.
  auto statement = connection.prepare("SELECT from_task, to_task FROM vantor_edges WHERE mission_id = ?1 ORDER BY rowid");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, mission_id);
  std::vector<MissionEdge> out;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return out;
    out.emplace_back(statement->column_text(0), statement->column_text(1));
  }
}

}  // namespace zuvo::missions
