// The integration of a mission's finished work: its order, what is left out, the file lists, and
// report entries in merge order.
#include "mission_repo.hpp"
#include "vantor/integration_run.hpp"

namespace zuvo::vantor {
namespace {

namespace fs = std::filesystem;
using missions::MissionTask;
using missions::TaskState;
using testing::must;

// The id is the key behind "v1-", so task("a", ...) becomes "v1-a". Edges and file lists name ids,
// while the order checks below compare keys. Without a worktree argument the task has no worktree
// id, which is a case of its own for the merge.
MissionTask task(std::string key, TaskState state, std::optional<std::string> worktree = std::nullopt) {
  return {.id = "v1-" + key, .key = key, .title = "Task " + key, .state = state, .worktree_id = std::move(worktree)};
}

// Dereferences the result without a check, so callers assert that the order succeeded before they
// come here.
std::vector<std::string> keys_of(const Result<std::vector<const MissionTask*>>& order) {
  std::vector<std::string> keys;
  for (const auto* t : *order) keys.push_back(t->key);
  return keys;
}

TEST(VantorMergeOrder, DependenciesFirstPlanOrderWithinADepth) {
  // Depths by the edges: a and c are 0, b is 1, d is 2, so c moves ahead of b although the plan
  // lists it later. Three tasks stay out for different reasons: e failed, g was cancelled, and f
  // is done but has no worktree to merge from.
  IntegrationJob job{.mission_id = "v1",
                     .tasks = {task("a", TaskState::Done, "w1"), task("b", TaskState::Done, "w2"),
                               task("c", TaskState::Done, "w3"), task("d", TaskState::Done, "w4"),
                               task("e", TaskState::Failed, "w5"), task("f", TaskState::Done),
                               task("g", TaskState::Cancelled, "w7")},
                     .edges = {{"v1-a", "v1-b"}, {"v1-b", "v1-d"}, {"v1-c", "v1-d"}},
                     .worktree_mission = "m1"};
  auto order = merge_order(job);
  ASSERT_TRUE(order) << order.error().message();
  EXPECT_EQ(keys_of(order), (std::vector<std::string>{"a", "c", "b", "d"}));

  // Closes the circle a, b, d, a. No order can put dependencies first now, so the whole call fails
  // instead of returning the part that could still be sorted.
  job.edges.emplace_back("v1-d", "v1-a");
  auto cycle = merge_order(job);
  ASSERT_FALSE(cycle);
  EXPECT_EQ(cycle.error().kind(), ErrorKind::InvalidInput);
  EXPECT_TRUE(cycle.error().message().starts_with("invalid input: the plan's dependencies go round in a circle"))
      << cycle.error().message();
}

TEST(VantorReportOrder, MergedEntriesFirstInMergeOrder) {
  std::vector<MissionTask> tasks = {task("x", TaskState::Done, "wx"), task("y", TaskState::Failed, "wy"),
                                    task("z", TaskState::Done, "wz")};
  git::IntegrationOutcome outcome;
  // The outcome holds worktree ids, not keys or task ids, so the sort has to go through `tasks` to
  // match them: wz is z and wx is x. The entry "unknown" has no task at all and must still survive
  // the sort, behind the merged ones.
  outcome.integrated = {"wz", "wx"};
  std::vector<missions::ReportTask> entries = {report_task(tasks[0], nullptr, "done"),
                                               report_task(tasks[1], nullptr, std::nullopt),
                                               report_task(tasks[2], nullptr, "done"),
                                               {"unknown", "Gone", {}, std::nullopt}};
  // A null result stands for "no integration to look files up in" and gives an empty file list.
  EXPECT_TRUE(entries[0].files.empty());
  sort_by_integration(entries, tasks, outcome);
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "x", "y", "unknown"}));
}

struct IntegrationRunTest : testing::MissionRepoTest {};

TEST_F(IntegrationRunTest, MergesTheDoneWorkAndListsItsFiles) {
  auto a = worktree("a Task a");
  // The first call opens a worktree mission; passing its id puts the later worktrees into the same
  // one, so that one integration covers them.
  auto b = worktree("b Task b", a.mission_id);
  auto failed = worktree("c Task c", a.mission_id);
  auto never = worktree("d Task d", a.mission_id);
  collected(a, {{"a.txt", "from a\n"}, {"shared.txt", "changed by a\n"}});
  collected(b, {{"b.txt", "from b\n"}});
  // Failed work is collected as well, so c.txt can only be missing from the review folder because
  // of the task's state. The worktree `never` gets no collected work although its task is done.
  collected(failed, {{"c.txt", "from c\n"}});
  IntegrationJob job{.mission_id = "v1",
                     .run = 3,
                     .tasks = {task("a", TaskState::Done, a.id), task("b", TaskState::Done, b.id),
                               task("c", TaskState::Failed, failed.id), task("d", TaskState::Done, never.id)},
                     .edges = {{"v1-a", "v1-b"}},
                     .worktree_mission = a.mission_id};
  auto done = integration_run(*database, data, worktree_lock, job);
  EXPECT_EQ(done.mission_id, "v1");
  // The run number comes back unchanged, which lets the receiver tell a result of an earlier run
  // from the current one.
  EXPECT_EQ(done.run, 3u);
  ASSERT_TRUE(done.result) << done.result.error().message();
  EXPECT_EQ(done.result->outcome.integrated, (std::vector<std::string>{a.id, b.id}));
  // Only d is reported as skipped. The failed c was left out before the merge and so does not
  // appear here.
  ASSERT_EQ(done.result->outcome.skipped.size(), 1u);
  EXPECT_EQ(done.result->outcome.skipped[0].id, never.id);
  // A done task that brought nothing in keeps an entry with an empty list (v1-d), while the failed
  // v1-c has none.
  EXPECT_EQ(done.result->files, (FilesByTask{{"v1-a", {"a.txt", "shared.txt"}}, {"v1-b", {"b.txt"}}, {"v1-d", {}}}));
  ASSERT_TRUE(done.result->outcome.review_path);
  fs::path review(*done.result->outcome.review_path);
  EXPECT_EQ(testing::slurp(review / "a.txt"), "from a\n");
  EXPECT_EQ(testing::slurp(review / "b.txt"), "from b\n");
  EXPECT_FALSE(fs::exists(review / "c.txt"));
  EXPECT_EQ(must(review, "sh verify.sh && echo passes"), "passes\n");

  auto entry = report_task(job.tasks[0], &*done.result, "note");
  EXPECT_EQ(entry.files, (std::vector<std::string>{"a.txt", "shared.txt"}));
  EXPECT_EQ(entry.note, "note");

  // Without a worktree mission the error sits inside `result`; the call itself still returns its
  // wrapper.
  job.worktree_mission.reset();
  auto none = integration_run(*database, data, worktree_lock, job);
  ASSERT_FALSE(none.result);
  EXPECT_EQ(none.result.error().message(), "the mission has no worktrees");
}

}  // namespace
}  // namespace zuvo::vantor
