// One mission on a real repository from creation to removal: overlapping and disjoint work,
// collection, the conflict matrix, integration, removal and pruning.
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::kind;
using testing::WorktreeTest;

// The steps build on each other and cannot be reordered. A and C change the same line of
// shared.txt while B adds a file, so A with C is the one pair that can conflict.
TEST_F(WorktreeTest, MissionFromCreationToRemoval) {
  auto a = create("Claude Code");
  auto mission = a["missionId"];
  auto b = create("Codex", mission);
  auto c = create("Gemini", mission);
  EXPECT_EQ(a["state"], "active");
  // The branch is zuvo/<mission>/<owner slug>-<id>; the id keeps two worktrees with the same owner
  // apart.
  EXPECT_EQ(a["branch"], "zuvo/" + mission.get<std::string>() + "/claude-code-" + a["id"].get<std::string>());
  EXPECT_TRUE(a["path"].get<std::string>().starts_with(data() + "/worktrees/repo-"));
  EXPECT_EQ(g.audit("worktree.create").size(), 3u);

  put(fs::path(a["path"].get<std::string>()) / "shared.txt", "x\nA\nz\n");
  put(fs::path(b["path"].get<std::string>()) / "b.txt", "b\n");
  put(fs::path(c["path"].get<std::string>()) / "shared.txt", "x\nC\nz\n");

  auto unchecked = ok("worktree_conflicts", {{"missionId", mission}});
  // Nothing has been collected yet, so there are no snapshots to merge and all three are listed as
  // unchecked.
  EXPECT_EQ(unchecked["unchecked"].size(), 3u);

  for (const auto* w : {&a, &b, &c}) {
    auto snapshot = collect(*w);
    ASSERT_EQ(snapshot["files"].size(), 1u);
  }
  auto report = ok("worktree_conflicts", {{"missionId", mission}});
  EXPECT_EQ(report["checked"], (nlohmann::json{a["id"], b["id"], c["id"]}));
  ASSERT_EQ(report["pairs"].size(), 1u);
  EXPECT_EQ(report["pairs"][0]["a"], a["id"]);
  EXPECT_EQ(report["pairs"][0]["b"], c["id"]);
  EXPECT_EQ(report["pairs"][0]["files"], nlohmann::json{"shared.txt"});

  // The order of the ids decides who conflicts: A is merged first, so C meets A's line in the
  // review branch. The call still succeeds and lists C under conflicts.
  auto outcome = ok("worktree_integrate", {{"missionId", mission}, {"ids", {a["id"], b["id"], c["id"]}}});
  EXPECT_EQ(outcome["integrated"], (nlohmann::json{a["id"], b["id"]}));
  ASSERT_EQ(outcome["conflicts"].size(), 1u);
  EXPECT_EQ(outcome["conflicts"][0]["id"], c["id"]);
  auto review = fs::path(outcome["reviewPath"].get<std::string>());
  // The file holds A's text without conflict markers, so the failed merge of C left no trace in
  // the review folder.
  EXPECT_EQ(slurp(review / "shared.txt"), "x\nA\nz\n");
  EXPECT_EQ(slurp(review / "b.txt"), "b\n");
  auto audit = g.audit("worktree.integrate");
  ASSERT_EQ(audit.size(), 1u);
  // One audit entry covers the whole call, with its counts, not one entry for each worktree.
  EXPECT_EQ(audit[0]["detail"], "2 integrated, 0 skipped, 1 with conflicts");
  auto review_run = [&](const std::string& command) {
    // For the review target the id is the mission's, not a worktree's.
    return ok("worktree_verify", {{"target", "review"}, {"id", mission}, {"command", command}, {"timeoutSecs", 60}});
  };
  EXPECT_EQ(review_run("test -f b.txt && grep -q A shared.txt")["passed"], true);
  // A command that exits with 1 is still a successful reply, as ok() would fail otherwise; the
  // result is read from exitCode.
  EXPECT_EQ(review_run("exit 1")["exitCode"], 1);
  // The user's own checkout and branch never move.
  EXPECT_EQ(must(repo, "git status --porcelain"), "");
  // origin/main was pushed in SetUp and marks where main stood before the mission began.
  EXPECT_EQ(must(repo, "git rev-parse main"), must(repo, "git rev-parse origin/main"));

  // Everything collected: removal goes ahead without asking; the unmerged branch never moved.
  for (const auto* w : {&a, &b, &c}) {
    auto removed = ok("worktree_remove", {{"id", (*w)["id"]}, {"force", false}});
    // This holds for C as well, although it was not integrated: its work is kept by a snapshot ref
    // and its branch has no commits of its own.
    EXPECT_TRUE(removed["branchDeleted"]);
    EXPECT_FALSE(fs::exists((*w)["path"].get<std::string>()));
  }
  EXPECT_EQ(ok("worktree_list"), nlohmann::json::array());
  auto left = branches();
  EXPECT_EQ(left, (std::set<std::string>{"main", "zuvo/" + mission.get<std::string>() + "/review"}));
  // Snapshot refs stay so collected work remains reachable.
  EXPECT_NE(must(repo, "git for-each-ref refs/zuvo/snapshots"), "");
  // Rows already removed are not counted again.
  EXPECT_EQ(ok("worktree_prune"), 0);
  EXPECT_EQ(leftover_indexes(), 0);
}

TEST_F(WorktreeTest, PruneMarksOnlyRowsWhoseFolderIsGone) {
  auto a = create("A");
  auto b = create("B", a["missionId"]);
  // The folder goes without a worktree_remove, so the row stays active until the prune finds it
  // missing.
  fs::remove_all(a["path"].get<std::string>());
  EXPECT_EQ(ok("worktree_prune"), 1);
  auto listed = ok("worktree_list");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], b["id"]);
  // Pruning also drops git's own entry for the lost folder, not just the program's row.
  EXPECT_EQ(must(repo, "git worktree list --porcelain").find(a["path"].get<std::string>()), std::string::npos);
  // The pruned row is marked and not deleted, so a later removal gets "already removed" instead of
  // NotFound.
  auto again = g.run("worktree_remove", {{"id", a["id"]}, {"force", false}});
  EXPECT_EQ(kind(again), "Conflict");
  EXPECT_EQ(message(again), "worktree " + a["id"].get<std::string>() + " was already removed");
}

}  // namespace
}  // namespace zuvo::git
