// Integration into the review branch: the id list limits, repeats, and the states of the review
// branch and folder that stop it or that it repairs.
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::kind;
using testing::WorktreeTest;

// Two collected worktrees of one mission, each adding a file of its own, so that both merge
// without conflict unless a test changes something.
struct IntegrateTest : WorktreeTest {
  nlohmann::json a, b;
  std::string mission;

  void SetUp() override {
    // The base must run first: it makes the repository and opens the workspace that create works
    // in.
    WorktreeTest::SetUp();
    a = create("A");
    mission = a["missionId"];
    b = create("B", mission);
    put(fs::path(a["path"].get<std::string>()) / "a.txt", "from a\n");
    put(fs::path(b["path"].get<std::string>()) / "b.txt", "from b\n");
    collect(a);
    collect(b);
  }

  // Hands back the reply unchecked, for calls that are expected to be refused; ok() is for those
  // that must succeed.
  commands::Reply integrate(nlohmann::json ids) {
    return g.run("worktree_integrate", {{"missionId", mission}, {"ids", std::move(ids)}});
  }
  // With -q a missing ref prints nothing and "|| true" hides the failing status, so an empty
  // string means that the review branch does not exist yet.
  std::string review_tip() { return must(repo, "git rev-parse --verify -q refs/heads/zuvo/" + mission + "/review || true"); }
};

TEST_F(IntegrateTest, IdListLimitsAndRepeats) {
  // The mission id is malformed too, but the empty list is what gets reported.
  EXPECT_EQ(message(g.run("worktree_integrate", {{"missionId", "bad id"}, {"ids", nlohmann::json::array()}})),
            "invalid input: choose at least one worktree to integrate");
  EXPECT_EQ(message(integrate(nlohmann::json(std::vector<std::string>(65, "abcd1234")))),
            "invalid input: at most 64 worktrees per integration");
  // 63 ids and one more make exactly 64, the most that is accepted. The first 63 are well formed
  // but unknown and the last is too short. Each gets its own skipped entry, repeats included, so
  // the short one sits at index 63.
  auto many = nlohmann::json(std::vector<std::string>(63, "abcd1234"));
  many.push_back("ab");
  auto skipped = integrate(many);
  ASSERT_TRUE(skipped.ok) << skipped.value.dump();
  EXPECT_EQ(skipped.value["skipped"][0]["reason"], "not found: worktree abcd1234 is not one ZUVOFORGE created");
  EXPECT_EQ(skipped.value["skipped"][63]["reason"], "invalid input: not a worktree or mission id: \"ab\"");
  // With every id skipped there is nothing to merge, and no review branch is made.
  EXPECT_EQ(skipped.value["reviewCommit"], nullptr);
  EXPECT_EQ(review_tip(), "");

  auto first = ok("worktree_integrate", {{"missionId", mission}, {"ids", {a["id"], a["id"], b["id"]}}});
  EXPECT_EQ(first["integrated"], (nlohmann::json{a["id"], b["id"]}));
  EXPECT_EQ(first["skipped"][0]["reason"], "already integrated");
  auto tip = review_tip();
  // The tip is the merge of the second worktree, ~1 steps back to the merge of the first, and ^1
  // to that merge's first parent: the commit the worktrees started from. So each worktree adds one
  // merge commit on top of the base.
  EXPECT_EQ(must(repo, "git rev-parse " + first["reviewCommit"].get<std::string>() + "~1^1"),
            a["baseCommit"].get<std::string>() + "\n");
  auto again = ok("worktree_integrate", {{"missionId", mission}, {"ids", {a["id"], b["id"]}}});
  EXPECT_EQ(again["integrated"], nlohmann::json::array());
  EXPECT_EQ(again["skipped"].size(), 2u);
  EXPECT_EQ(review_tip(), tip);
}

// A worktree of a second mission in the same repository is skipped; its files never reach this
// mission's review branch.
TEST_F(IntegrateTest, AnotherMissionsWorktreeIsSkipped) {
  // No mission is passed, so this worktree starts a second one.
  auto other = create("C");
  ASSERT_NE(other["missionId"], mission);
  put(fs::path(other["path"].get<std::string>()) / "c.txt", "from c\n");
  collect(other);
  // The foreign id comes first to show that skipping it does not stop the ids after it.
  auto answer = ok("worktree_integrate", {{"missionId", mission}, {"ids", {other["id"], a["id"]}}});
  EXPECT_EQ(answer["integrated"], nlohmann::json{a["id"]});
  EXPECT_EQ(answer["skipped"], (nlohmann::json{{{"id", other["id"]}, {"reason", "belongs to another mission"}}}));
  EXPECT_EQ(must(repo, "git ls-tree --name-only zuvo/" + mission + "/review"), "a.txt\nshared.txt\n");
}

TEST_F(IntegrateTest, ReviewBranchCheckedOutByTheUserIsLeftAlone) {
  ok("worktree_integrate", {{"missionId", mission}, {"ids", {a["id"]}}});
  auto tip = review_tip();
  // The review worktree has to be removed before the checkout below, since git refuses to check
  // out one branch in two worktrees.
  auto review = ok("worktree_missions")[0]["reviewPath"].get<std::string>();
  must(repo, "git worktree remove --force '" + review + "' && git checkout -q zuvo/" + mission + "/review");
  auto answer = integrate({b["id"]});
  EXPECT_EQ(kind(answer), "Conflict");
  EXPECT_EQ(message(answer), "zuvo/" + mission + "/review is checked out in " + r +
                                 "; switch that checkout to another branch first (nothing was merged)");
  EXPECT_EQ(review_tip(), tip);
}

TEST_F(IntegrateTest, ReviewFolderStates) {
  auto first = ok("worktree_integrate", {{"missionId", mission}, {"ids", {a["id"]}}});
  fs::path review(first["reviewPath"].get<std::string>());
  // A folder git no longer lists at the review path is cleared and made again.
  must(repo, "rm -f '" + review.string() + "/.git' && git worktree prune");
  // The stray file proves the old folder was emptied, and b.txt below proves that the new one
  // holds the merged files.
  put(review / "stray.txt", "stray\n");
  auto second = ok("worktree_integrate", {{"missionId", mission}, {"ids", {b["id"]}}});
  EXPECT_FALSE(fs::exists(review / "stray.txt"));
  EXPECT_EQ(slurp(review / "b.txt"), "from b\n");
  // Switched by hand: the branch moves, the folder is not touched.
  must(review, "git checkout -q -b elsewhere");
  put(fs::path(a["path"].get<std::string>()) / "a2.txt", "more\n");
  // Collecting again gives a new snapshot that includes a2.txt; the one integrated earlier would
  // only be skipped as already integrated.
  collect(a);
  auto answer = integrate({a["id"]});
  // A Conflict reply does not mean here that nothing was merged: the branch already holds a2.txt
  // and only the folder was left as it was.
  EXPECT_EQ(kind(answer), "Conflict");
  EXPECT_EQ(message(answer), review.string() + " is not the review worktree ZUVOFORGE created (it is on elsewhere); it is left alone");
  EXPECT_FALSE(fs::exists(review / "a2.txt"));
  EXPECT_EQ(must(repo, "git show zuvo/" + mission + "/review:a2.txt"), "more\n");
}

}  // namespace
}  // namespace zuvo::git
