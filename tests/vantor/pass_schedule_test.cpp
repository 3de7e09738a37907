// The pass's decisions for a running mission: readiness and blocks along the plan, the places
// maxParallel leaves, and when the tasks have ended.
#include <gtest/gtest.h>

#include "vantor/pass_schedule.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionTask;
using missions::TaskState;

// Edges and busy sets name a task by its id, such as v1-a, while the expected results use the bare
// key.
MissionTask task(std::string key, TaskState state) { return {.id = "v1-" + key, .key = key, .state = state}; }

std::vector<std::string> keys(const std::vector<const MissionTask*>& tasks) {
  std::vector<std::string> out;
  for (const auto* t : tasks) out.push_back(t->key);
  return out;
}

// Applies changes until none is left, as the pass does on its copy.
std::vector<std::string> settle(std::vector<MissionTask>& tasks, const std::vector<missions::MissionEdge>& edges) {
  std::vector<std::string> log;
  // Each change is applied before the next is asked for, so a later decision sees the earlier
  // ones. The loop ends only because a changed task stops being pending.
  while (auto change = next_pending_change(tasks, edges)) {
    auto it = std::ranges::find(tasks, change->task_id, &MissionTask::id);
    it->state = change->state;
    // Any state but Ready is logged as blocked, and value() throws if such a change carries no
    // error text.
    log.push_back(it->key + (change->state == TaskState::Ready ? " ready" : " blocked: " + change->error.value()));
  }
  return log;
}

TEST(VantorPassSchedule, ReadinessAndBlocksFollowTheDependencies) {
  struct Case {
    std::string name;
    std::vector<MissionTask> tasks;
    // In an edge the first id is the dependency and the second the task that waits for it.
    std::vector<missions::MissionEdge> edges;
    std::vector<std::string> changes;
  };
  // In the chain case c depends on a (done), b (failed) and x (cancelled). b comes before x, so c
  // is blocked in b's name; once that is applied, d finds c stopped and is blocked in turn.
  const std::vector<Case> cases = {
      {"no dependencies", {task("a", TaskState::Pending), task("b", TaskState::Pending)}, {}, {"a ready", "b ready"}},
      {"waits for a running dependency",
       {task("a", TaskState::Running), task("b", TaskState::Pending)}, {{"v1-a", "v1-b"}}, {}},
      {"ready once every dependency is done",
       {task("a", TaskState::Done), task("b", TaskState::Done), task("c", TaskState::Pending)},
       {{"v1-a", "v1-c"}, {"v1-b", "v1-c"}}, {"c ready"}},
      {"a chain blocks in one pass, naming the first stopped dependency",
       {task("a", TaskState::Done), task("b", TaskState::Failed), task("x", TaskState::Cancelled),
        task("c", TaskState::Pending), task("d", TaskState::Pending)},
       {{"v1-a", "v1-c"}, {"v1-b", "v1-c"}, {"v1-x", "v1-c"}, {"v1-c", "v1-d"}},
       {"c blocked: b did not finish", "d blocked: c did not finish"}},
      {"a stopped dependency blocks even while another still runs",
       {task("a", TaskState::Running), task("b", TaskState::Blocked), task("c", TaskState::Pending)},
       {{"v1-a", "v1-c"}, {"v1-b", "v1-c"}}, {"c blocked: b did not finish"}},
      {"an edge to an unknown task is skipped",
       {task("a", TaskState::Pending)}, {{"v1-gone", "v1-a"}}, {"a ready"}},
  };
  // Each case is copied because settle changes the states of the tasks it is given.
  for (auto c : cases) EXPECT_EQ(settle(c.tasks, c.edges), c.changes) << c.name;
}

TEST(VantorPassSchedule, StartsFillTheFreePlacesInPlanOrder) {
  std::vector<MissionTask> tasks = {task("a", TaskState::Running), task("b", TaskState::Ready),
                                    task("c", TaskState::Ready), task("d", TaskState::Ready),
                                    task("e", TaskState::Verifying), task("f", TaskState::Done)};
  struct Case {
    std::set<std::string> busy;
    std::uint32_t max_parallel;
    std::vector<std::string> started;
  };
  // With 4 places and a and e busy, 2 are left, so b and c start and d waits. With 1 place the 2
  // busy tasks exceed the limit; a plain unsigned 1 - 2 would wrap to a huge number and start
  // every ready task, so the answer must be none.
  const Case cases[] = {
      {{}, 4, {"b", "c"}},          // a and e take two places
      {{"v1-b"}, 4, {"c"}},         // b is being started: it takes a place and is not started again
      {{"v1-b"}, 3, {}},
      {{}, 1, {}},                  // more busy than places
      {{"v1-f"}, 3, {"b"}},         // a busy check of a done task takes no place
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys(tasks_to_start(tasks, c.busy, c.max_parallel)), c.started) << c.max_parallel;
  }
}

TEST(VantorPassSchedule, TasksEndWhenAllStoppedAndNoneIsBusy) {
  // These four states all count as ended, whether the task succeeded or not.
  std::vector<MissionTask> ended = {task("a", TaskState::Done), task("b", TaskState::Blocked),
                                    task("c", TaskState::Failed), task("d", TaskState::Cancelled)};
  EXPECT_TRUE(tasks_ended(ended, {}));
  // A mission without tasks counts as ended.
  EXPECT_TRUE(tasks_ended({}, {}));
  // v1-a is done but still busy, which keeps the tasks from having ended. This differs from
  // tasks_to_start, where a busy done task takes no place.
  EXPECT_FALSE(tasks_ended(ended, {"v1-a"}));
  // One task still verifying is enough to hold the end back, even with an empty busy set.
  ended.push_back(task("e", TaskState::Verifying));
  EXPECT_FALSE(tasks_ended(ended, {}));
}

}  // namespace
}  // namespace zuvo::vantor
