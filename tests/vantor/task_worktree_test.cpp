// A task's worktree on real git: from the base, by fast-forward to one dependency's work, by a merge
// commit of two, and the failures that block or fail the task.
#include "mission_repo.hpp"
#include "vantor/task_worktree.hpp"

namespace zuvo::vantor {
namespace {

namespace fs = std::filesystem;
using testing::must;

// Builds a task in memory without storing it. The other fields keep their defaults, since choosing
// a worktree goes by id, key, title and worktree.
missions::MissionTask task(std::string id, std::string key, std::string title, std::optional<std::string> worktree) {
  return {.id = std::move(id), .key = std::move(key), .title = std::move(title), .worktree_id = std::move(worktree)};
}

// Fixture around `task_worktree_step` for one task, `task-c`. Tests make worktrees for the work it
// builds on, collect some of them, and let `step` turn them into dependencies; the outcome is then
// read from git and from the database.
struct TaskWorktreeTest : testing::MissionRepoTest {
  git::Worktree first;  // the mission's first worktree, owned by task "a"
  std::string mission;

  void SetUp() override {
    MissionRepoTest::SetUp();
    first = worktree("a First");
    mission = first.mission_id;
    auto locked = database->lock();
    // `task-c` needs a real row because the step writes the worktree's id to it. The dependencies
    // get none: they reach the step through its input.
    ASSERT_TRUE(locked->exec(
        "INSERT INTO vantor_tasks (id, mission_id, key, position, title, detail, scope, engine, state, rounds, "
        "updated_ms) VALUES ('task-c', 'v1', 'c', 2, 'Third', '', '', 'claude', 'ready', 0, 1)"));
  }

  // `own` is a worktree already recorded for the task, if there is one. Each entry of `deps`
  // becomes a task and an edge leading to `task-c`.
  WorktreeStep step(std::vector<missions::MissionTask> deps, std::optional<std::string> own = std::nullopt,
                    std::string title = "Third") {
    WorktreeStepInput input{.task = task("task-c", "c", std::move(title), std::move(own)),
                            .mission_folder = repo.string(),
                            .worktree_mission = mission,
                            .tasks = deps,
                            .edges = {}};
    // The task is part of its own mission's list, so the step is given it among the tasks as well.
    input.tasks.push_back(input.task);
    // The edges keep the order of `deps`, which decides whose work is taken first.
    for (const auto& dep : deps) input.edges.emplace_back(dep.id, "task-c");
    return task_worktree_step(*database, data, worktree_lock, input);
  }

  // A task without a worktree reads as an empty string, which is how a test sees that a failed
  // step recorded nothing.
  std::string recorded_on_task() {
    auto locked = database->lock();
    auto read = locked->prepare("SELECT worktree_id FROM vantor_tasks WHERE id = 'task-c'");
    EXPECT_TRUE(read && *read->step());
    return read->column_text(0);
  }

  std::string git(const git::Worktree& w, const std::string& args) { return must(w.path, "git " + args); }
};

// Three steps for the same task, each without a recorded worktree, so each makes a new one and the
// task's row ends up with the last.
TEST_F(TaskWorktreeTest, StartsFromTheBaseOrFromTheWorkItBuildsOn) {
  auto b = worktree("b Second", mission);
  auto snapshot_a = collected(first, {{"a.txt", "from a\n"}});
  auto snapshot_b = collected(b, {{"b.txt", "from b\n"}});
  auto base = first.base_commit;

  auto alone = step({});
  ASSERT_TRUE(alone) << alone.error().text;
  // With no dependencies the work starts at the same commit as the mission's first worktree, not
  // at the work collected since.
  EXPECT_EQ(row(*alone).base_commit, base);
  EXPECT_EQ(row(*alone).owner, "c Third");
  EXPECT_EQ(recorded_on_task(), *alone);

  auto on_one = step({task("task-a", "a", "First", first.id)});
  ASSERT_TRUE(on_one) << on_one.error().text;
  auto w1 = row(*on_one);
  EXPECT_EQ(w1.base_commit, snapshot_a);  // fast-forward: no commit of its own
  EXPECT_EQ(testing::slurp(fs::path(w1.path) / "a.txt"), "from a\n");

  auto on_two = step({task("task-a", "a", "First", first.id), task("task-b", "b", "Second", b.id)});
  ASSERT_TRUE(on_two) << on_two.error().text;
  auto w2 = row(*on_two);
  // The first dependency is taken by fast-forward and the second by a merge on top, so the parents
  // are a's snapshot and then b's.
  EXPECT_EQ(git(w2, "rev-parse HEAD^1 HEAD^2"), snapshot_a + "\n" + snapshot_b + "\n");
  // The merge's subject names the second dependency, the one that needed a commit.
  EXPECT_EQ(git(w2, "log -1 --format=%s"), "zuvo: start from b Second (" + b.branch + ")\n");
  EXPECT_EQ(testing::slurp(fs::path(w2.path) / "a.txt"), "from a\n");
  EXPECT_EQ(testing::slurp(fs::path(w2.path) / "b.txt"), "from b\n");
  EXPECT_EQ(recorded_on_task(), *on_two);
}

TEST_F(TaskWorktreeTest, DependencyAlreadyContainedAddsNoCommit) {
  auto snapshot_a = collected(first, {{"a.txt", "from a\n"}});
  // This worktree begins at a's snapshot, so b's snapshot already contains the work of `a`.
  auto later = worktree("b Second", mission, snapshot_a);
  auto snapshot_b = collected(later, {{"b.txt", "from b\n"}});
  // `b` is listed first: after the fast-forward to its snapshot, `a` is an ancestor and there is
  // nothing left to merge. HEAD therefore is b's snapshot itself.
  auto made = step({task("task-b", "b", "Second", later.id), task("task-a", "a", "First", first.id)});
  ASSERT_TRUE(made) << made.error().text;
  EXPECT_EQ(row(*made).base_commit, snapshot_b);
  EXPECT_EQ(git(row(*made), "rev-parse HEAD"), snapshot_b + "\n");
}

TEST_F(TaskWorktreeTest, FailuresThatBlockAndThatFail) {
  auto b = worktree("b Second", mission);
  // Both sides add the same file with different text, which git cannot merge by itself.
  collected(first, {{"shared.txt", "a's version\n"}});
  collected(b, {{"shared.txt", "b's version\n"}});
  auto uncollected = worktree("d Fourth", mission);
  // Made without a mission argument, so it belongs to a worktree mission of its own.
  auto other = worktree("x Elsewhere");
  collected(other, {{"x.txt", "x\n"}});

  struct Case {
    std::string name;
    std::vector<missions::MissionTask> deps;
    std::string text;
    // Tells the caller whether to block the task or to fail it. It covers more than git conflicts:
    // work that is not collected yet sets it too.
    bool conflict;
  };
  const Case cases[] = {
      {"conflicting work", {task("task-a", "a", "First", first.id), task("task-b", "b", "Second", b.id)},
       "the work this builds on conflicts in shared.txt", true},
      {"not collected", {task("task-d", "d", "Fourth", uncollected.id)}, "d Fourth has not been collected yet", true},
      {"no worktree", {task("task-d", "d", "Fourth", std::nullopt)}, "d has no worktree", false},
      {"another mission", {task("task-x", "x", "Elsewhere", other.id)},
       "invalid input: worktree " + other.id + " belongs to another mission", false},
      {"unknown row", {task("task-y", "y", "Gone", "abcd1234")},
       "not found: worktree abcd1234 is not one ZUVOFORGE created", false},
  };
  for (const auto& c : cases) {
    auto failed = step(c.deps);
    ASSERT_FALSE(failed) << c.name;
    EXPECT_EQ(failed.error().text, c.text) << c.name;
    EXPECT_EQ(failed.error().conflict, c.conflict) << c.name;
  }
  // The conflicting case got as far as merging, yet its worktree was not recorded either: the id
  // is stored once the step succeeds.
  EXPECT_EQ(recorded_on_task(), "");

  WorktreeStepInput unknown{.task = task("task-c", "c", "Third", std::nullopt),
                            .mission_folder = repo.string(),
                            .worktree_mission = mission,
                            .tasks = {},
                            .edges = {{"task-z", "task-c"}}};
  // The edge names a task that is missing from the list, and the step reports it instead of
  // passing over the dependency.
  EXPECT_EQ(task_worktree_step(*database, data, worktree_lock, unknown).error().text, "unknown dependency task-z");
  unknown.worktree_mission.reset();
  // The unknown dependency is still in the input, so this message shows that the missing worktree
  // mission is noticed first.
  EXPECT_EQ(task_worktree_step(*database, data, worktree_lock, unknown).error().text,
            "the mission has no worktrees yet");
}

// A recorded worktree is returned as it is, so a task that is started again keeps its earlier
// work.
TEST_F(TaskWorktreeTest, RecordedWorktreeIsReusedWhileItIsThere) {
  EXPECT_EQ(step({}, first.id).value(), first.id);
  // Only the folder goes; the database still has the row. The step therefore has to look on disk,
  // and makes a new worktree when the folder is missing.
  fs::remove_all(first.path);
  auto replaced = step({}, first.id);
  ASSERT_TRUE(replaced) << replaced.error().text;
  EXPECT_NE(*replaced, first.id);
}

TEST_F(TaskWorktreeTest, LongOwnerIsCutWithAnEllipsis) {
  auto made = step({}, std::nullopt, std::string(70, 'x'));
  ASSERT_TRUE(made) << made.error().text;
  // The full owner would have 72 characters, the key and a blank plus 70 times `x`. It is cut to
  // 59, which leaves 57 times `x`, and the ellipsis brings it to 60.
  EXPECT_EQ(row(*made).owner, "c " + std::string(57, 'x') + "\u2026");
}

}  // namespace
}  // namespace zuvo::vantor
