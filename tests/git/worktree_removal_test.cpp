// The decisions of worktree removal: what counts as work no snapshot holds, what stops it, and
// what happens to the branch.
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::kind;
using testing::WorktreeTest;

TEST_F(WorktreeTest, RemovalRefusesWorkNoSnapshotHolds) {
  // The refusal counts every change but names at most three, so five files give "5 uncommitted
  // changes" and f1, f2, f3. One change and several are worded differently.
  struct Case {
    std::vector<std::string> files;
    bool collect_first;
    std::vector<std::string> later;  // written after collecting
    std::string expected;            // empty: removed without asking
  } cases[] = {
      {{}, false, {}, ""},
      {{"one.txt"}, false, {},
       "Agent has 1 uncommitted change that no snapshot holds (one.txt); collect it first, or remove it anyway and "
       "lose it"},
      {{"f1", "f2", "f3", "f4", "f5"}, false, {},
       "Agent has 5 uncommitted changes that no snapshot holds (f1, f2, f3); collect it first, or remove it anyway "
       "and lose them"},
      {{"kept.txt"}, true, {}, ""},
      {{"kept.txt"}, true, {"late.txt"},
       "Agent has 1 uncommitted change that no snapshot holds (late.txt); collect it first, or remove it anyway and "
       "lose it"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh worktree and removes it before the next; the same owner can be
    // used again because the branch name also carries the id.
    auto w = create("Agent");
    fs::path path(w["path"].get<std::string>());
    for (const auto& file : c.files) put(path / file, file + "\n");
    if (c.collect_first) collect(w);
    // Only what changed after the snapshot counts as unsaved, so with kept.txt collected and
    // late.txt written later the message names late.txt alone.
    for (const auto& file : c.later) put(path / file, file + "\n");
    auto answer = g.run("worktree_remove", {{"id", w["id"]}, {"force", false}});
    if (c.expected.empty()) {
      EXPECT_TRUE(answer.ok) << answer.value.dump();
      EXPECT_FALSE(fs::exists(path));
      continue;
    }
    EXPECT_EQ(kind(answer), "Conflict");
    EXPECT_EQ(message(answer), c.expected);
    // Reads the first of files, so a case that expects a refusal must list at least one.
    EXPECT_TRUE(fs::exists(path / c.files.front()));
    // Asked again with force, it goes.
    auto forced = ok("worktree_remove", {{"id", w["id"]}, {"force", true}});
    EXPECT_FALSE(fs::exists(path));
    // The newest entry comes first: by the time this runs the first case has already logged a
    // removal without force.
    EXPECT_EQ(g.audit("worktree.remove").front()["detail"], "forced");
  }
}

TEST_F(WorktreeTest, RemovalSettlesTheBranch) {
  auto committed = create("Committer");
  fs::path path(committed["path"].get<std::string>());
  // Two commits leave the working tree clean, so the removal needs no force, but no other branch
  // holds them and deleting the branch would strand them.
  must(path, "echo 1 > c1 && git add c1 && git commit -qm c1 && echo 2 > c2 && git add c2 && git commit -qm c2");
  auto kept = ok("worktree_remove", {{"id", committed["id"]}, {"force", false}});
  EXPECT_FALSE(kept["branchDeleted"]);
  EXPECT_EQ(kept["branchKept"], committed["branch"].get<std::string>() + " has 2 commits of its own and is kept");
  EXPECT_TRUE(branches().count(committed["branch"]));
  // A removal that did not need force is logged as clean, even when the branch is kept.
  EXPECT_EQ(g.audit("worktree.remove").front()["detail"], "clean");

  auto gone = create("Gone");
  fs::remove_all(gone["path"].get<std::string>());
  // The prune must come first, since git refuses to delete a branch that it still lists as checked
  // out in a worktree.
  must(repo, "git worktree prune && git branch -q -D " + gone["branch"].get<std::string>());
  auto removed = ok("worktree_remove", {{"id", gone["id"]}, {"force", false}});
  EXPECT_FALSE(removed["branchDeleted"]);
  // With the branch already gone there was nothing to delete and nothing to keep, so neither field
  // reports one.
  EXPECT_EQ(removed["branchKept"], nullptr);
}

TEST_F(WorktreeTest, RemovalLeavesFoldersItNoLongerOwns) {
  auto forgotten = create("Forgotten");
  fs::path path(forgotten["path"].get<std::string>());
  // Without its .git file the folder has lost its link to the repository, and the prune makes git
  // forget it while its files stay.
  must(repo, "rm -f '" + path.string() + "/.git' && git worktree prune");
  auto before = testing::snapshot(path);
  // Force gives up unsaved work, but it does not override the check that the folder is still this
  // worktree.
  auto answer = g.run("worktree_remove", {{"id", forgotten["id"]}, {"force", true}});
  EXPECT_EQ(kind(answer), "Conflict");
  EXPECT_EQ(message(answer), path.string() + " is no longer a worktree of " + r + "; it is left alone");
  EXPECT_EQ(testing::snapshot(path), before);
  EXPECT_TRUE(branches().count(forgotten["branch"]));

  auto switched = create("Switched");
  must(switched["path"].get<std::string>(), "git checkout -q -b mine");
  // On another branch it no longer matches its row, so force is refused here too.
  EXPECT_EQ(kind(g.run("worktree_remove", {{"id", switched["id"]}, {"force", true}})), "Conflict");
  EXPECT_TRUE(fs::exists(switched["path"].get<std::string>()));
  // "nope" has the form of an id but is unknown, so it is NotFound; the slash in "a/b" fails the
  // form itself.
  EXPECT_EQ(kind(g.run("worktree_remove", {{"id", "nope"}, {"force", true}})), "NotFound");
  EXPECT_EQ(kind(g.run("worktree_remove", {{"id", "a/b"}, {"force", true}})), "InvalidInput");
}

}  // namespace
}  // namespace zuvo::git

namespace zuvo::git {
namespace {

using testing::WorktreeTest;

// A worktree folder, or a folder above it, swapped for a link to an outside copy: removal and
// pruning refuse it and touch nothing on either side of the link.
TEST_F(WorktreeTest, RemovalRefusesALinkAlongTheRecordedPath) {
  struct Case {
    const char* name;
    bool link_parent;  // the link replaces the folder that holds the worktrees, not the worktree
    bool force;
  };
  const Case cases[] = {{"the folder, forced", false, true},
                        {"the folder", false, false},
                        {"a folder above it, forced", true, true}};
  for (const auto& c : cases) {
    auto w = create(std::string("Link ") + c.name);
    fs::path path(w["path"].get<std::string>());
    // When the parent is swapped, the last part of the recorded path is still a real folder, so
    // looking at that part alone would miss the link above it.
    fs::path swapped = c.link_parent ? path.parent_path() : path;
    fs::path outside = g.dir / "outside";
    // The real files move outside and a link takes their place, so the recorded path still opens
    // and shows the same content.
    fs::rename(swapped, outside);
    fs::create_directory_symlink(outside, swapped);
    auto before = testing::snapshot(outside);
    auto answer = g.run("worktree_remove", {{"id", w["id"]}, {"force", c.force}});
    EXPECT_FALSE(answer.ok) << c.name;
    // The message gives the recorded path and the link itself, which differ when the link is the
    // parent folder.
    EXPECT_EQ(message(answer), path.string() + " is reached through a link (" + swapped.string() +
                                   "); ZUVOFORGE leaves it alone")
        << c.name;
    EXPECT_EQ(testing::snapshot(outside), before) << c.name;
    EXPECT_TRUE(fs::is_symlink(swapped)) << c.name;
    EXPECT_TRUE(branches().count(w["branch"])) << c.name;
    // Removes the link and not the folder it points to. Moving the folder back also frees the name
    // "outside" for the next case.
    fs::remove(swapped);
    fs::rename(outside, swapped);
    // With the real folder back in place the same worktree can be removed, so the link was the
    // only reason for the refusal.
    EXPECT_TRUE(g.run("worktree_remove", {{"id", w["id"]}, {"force", true}}).ok) << c.name;
  }
}

}  // namespace
}  // namespace zuvo::git
