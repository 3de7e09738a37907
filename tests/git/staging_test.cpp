/*
 * Exercises staging, unstaging and discarding through the application, and checks the result with
 * git itself and on disk. Each test builds its repository, opens it as a root, and then compares
 * the index, the working files and, for discard, the trash and the audit rows. In status output
 * the first column is the index and the second the working file, so "M " is a staged change and "
 * M" an unstaged one.
 */
#include <gtest/gtest.h>

#include "git_app.hpp"

namespace zuvo::git {
namespace {

using testing::read_file;

struct Staging : testing::GitAppTest {
  // Lists the names whose index entry differs from HEAD. An empty string therefore means that
  // nothing is staged.
  std::string staged() { return must(repo, "git diff --cached --name-only"); }
};

TEST_F(Staging, LiteralPathspecsTouchOnlyTheNamedFile) {
  testing::make_repo(repo);
  // Read as patterns, the three special names would match others here: a*b.txt matches all five
  // files, a?b.txt also matches axb.txt, and a[b].txt matches ab.txt.
  for (auto name : {"a*b.txt", "axb.txt", "a?b.txt", "a[b].txt", "ab.txt"}) put(repo / name, "x");
  g.open({repo});
  for (auto name : {"a*b.txt", "a?b.txt", "a[b].txt"}) {
    auto answer = g.run("git_stage", {{"paths", {r + "/" + name}}});
    ASSERT_TRUE(answer.ok) << message(answer);
    EXPECT_EQ(staged(), std::string(name) + "\n");
    answer = g.run("git_unstage", {{"paths", {r + "/" + name}}});
    ASSERT_TRUE(answer.ok) << message(answer);
    // The index must be empty again before the next name, or that round's comparison would see two
    // files.
    EXPECT_EQ(staged(), "");
  }
}

TEST_F(Staging, UnstageBeforeAndAfterTheFirstCommit) {
  // Without a commit there is no HEAD to reset the index to, so unstaging has to work another way.
  // The file must leave the index and stay on disk.
  testing::make_repo(repo, false);
  put(repo / "new.txt", "n");
  g.open({repo});
  ASSERT_TRUE(g.run("git_stage", {{"paths", {r + "/new.txt"}}}).ok);
  EXPECT_EQ(staged(), "new.txt\n");
  // The root itself: its repository is found through the folder, not its parent.
  auto answer = g.run("git_unstage", {{"paths", {r}}});
  ASSERT_TRUE(answer.ok) << message(answer);
  EXPECT_EQ(must(repo, "git status --porcelain"), "?? new.txt\n");
  EXPECT_EQ(read_file(repo / "new.txt"), "n");

  must(repo, "git add new.txt && git commit -qm first && echo changed > new.txt && git add new.txt");
  answer = g.run("git_unstage", {{"paths", {r + "/new.txt"}}});
  ASSERT_TRUE(answer.ok) << message(answer);
  // With a commit present, the index goes back to HEAD's version and the edit survives as an
  // unstaged change.
  EXPECT_EQ(must(repo, "git status --porcelain"), " M new.txt\n");
  EXPECT_EQ(read_file(repo / "new.txt"), "changed\n");
}

TEST_F(Staging, RefusalsStageNothing) {
  testing::make_repo(repo);
  auto other = g.dir / "other";
  testing::make_repo(other);
  auto plain = g.dir / "plain";
  fs::create_directories(plain);
  put(repo / "x.txt", "x");
  put(other / "y.txt", "y");
  put(plain / "z.txt", "z");
  EXPECT_EQ(message(g.run("git_stage", {{"paths", {r + "/x.txt"}}})), "no workspace is open");
  g.open({repo, other, plain});
  struct Case {
    nlohmann::json paths;
    std::string message;
  };
  const std::string o = other.string();
  // The two-path lists begin with a path that could be staged, so they show that all paths are
  // checked before any is touched. The last row is an open root without a repository, and its
  // message names the folder, not the file.
  const std::vector<Case> cases = {
      {nlohmann::json::array(), "invalid input: no paths given"},
      {{"x.txt"}, "invalid input: path must be absolute: x.txt"},
      {{r + "/x.txt", g.dir.path().string() + "/elsewhere.txt"},
       "path is outside the open workspace: " + g.dir.path().string() + "/elsewhere.txt"},
      {{r + "/x.txt", o + "/y.txt"}, "git: " + o + "/y.txt is not inside repository " + r},
      {{plain.string() + "/z.txt"}, "git: " + plain.string() + " is not inside a git repository"},
  };
  for (const auto& c : cases) {
    for (auto command : {"git_stage", "git_unstage"}) {
      auto answer = g.run(command, {{"paths", c.paths}});
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(message(answer), c.message) << command << " " << c.paths.dump();
    }
  }
  // Both repositories are checked, because a list spanning the two could have been applied to
  // either.
  EXPECT_EQ(staged(), "");
  EXPECT_EQ(must(other, "git diff --cached --name-only"), "");
}

TEST_F(Staging, DeletedTrackedFileIsStagedAsADeletion) {
  testing::make_repo(repo);
  g.open({repo});
  fs::remove(repo / "a.txt");
  auto answer = g.run("git_stage", {{"paths", {r + "/a.txt"}}});
  ASSERT_TRUE(answer.ok) << message(answer);
  // The file is gone from disk, so the path has to be accepted without existing.
  EXPECT_EQ(must(repo, "git status --porcelain"), "D  a.txt\n");
}

TEST_F(Staging, DiscardRestoresFromTheIndexAndTrashesUntracked) {
  // GLib reads XDG_DATA_HOME once per process, before anything else asks for it.
  ::setenv("XDG_DATA_HOME", (g.dir / "xdg").c_str(), 1);
  testing::make_repo(repo);
  auto outside = g.dir / "target.txt";
  put(outside, "target");
  // a.txt now differs in three places: "one" in HEAD, "staged" in the index and "unstaged" on
  // disk. Discarding must bring back the middle one and leave the staged change alone.
  put(repo / "a.txt", "staged\n");
  must(repo, "git add a.txt");
  put(repo / "a.txt", "unstaged\n");
  put(repo / "junk" / "u.txt", "u");
  // The link points out of the repository, so following it would move a file that the user never
  // named.
  fs::create_symlink(outside, repo / "link");
  g.open({repo});

  auto answer = g.run("git_discard", {{"tracked", {r + "/a.txt"}}, {"untracked", {r + "/junk", r + "/link"}}});
  ASSERT_TRUE(answer.ok) << message(answer);
  EXPECT_EQ(read_file(repo / "a.txt"), "staged\n");
  // This single line also shows that junk and link are gone, as they would be listed as untracked.
  EXPECT_EQ(must(repo, "git status --porcelain"), "M  a.txt\n");
  EXPECT_FALSE(fs::exists(repo / "junk"));
  EXPECT_FALSE(fs::is_symlink(repo / "link"));
  EXPECT_EQ(read_file(outside), "target");
  auto trash = g.dir / "xdg" / "Trash";
  EXPECT_EQ(read_file(trash / "files" / "junk" / "u.txt"), "u");
  EXPECT_TRUE(fs::is_symlink(trash / "files" / "link"));
  EXPECT_NE(read_file(trash / "info" / "junk.trashinfo").find("Path=" + r + "/junk"), std::string::npos);
  auto rows = g.audit("git.discard");
  ASSERT_EQ(rows.size(), 1u);
  // Entries are counted as they were given, so the folder junk is one however many files it holds.
  EXPECT_EQ(rows[0]["detail"], "1 tracked, 2 untracked");
  EXPECT_TRUE(rows[0]["target"].is_null());

  // Failures: a root after an entry (the entry stays trashed), a missing entry, a failing restore.
  put(repo / "first.txt", "f");
  // Entries are handled in order, so first.txt is already in the trash when the root is refused. A
  // failed discard can thus be half done.
  answer = g.run("git_discard", {{"tracked", nlohmann::json::array()}, {"untracked", {r + "/first.txt", r}}});
  EXPECT_EQ(message(answer), "invalid input: cannot discard a workspace root");
  EXPECT_FALSE(fs::exists(repo / "first.txt"));
  answer = g.run("git_discard", {{"tracked", nlohmann::json::array()}, {"untracked", {r + "/gone.txt"}}});
  EXPECT_EQ(message(answer), "not found: " + r + "/gone.txt");
  put(repo / "keep.txt", "k");
  answer = g.run("git_discard", {{"tracked", {r + "/never-tracked.txt"}}, {"untracked", {r + "/keep.txt"}}});
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(message(answer).starts_with("git: error: pathspec")) << message(answer);
  // The restore runs before the trashing, so when it fails the untracked file is still in place.
  EXPECT_TRUE(fs::exists(repo / "keep.txt"));
  // Still the one row from the successful discard. The failures added none, not even the one that
  // had moved a file.
  EXPECT_EQ(g.audit("git.discard").size(), 1u);

  // Two empty lists are no error, unlike an empty list for staging, and they are audited as well.
  answer = g.run("git_discard", {{"tracked", nlohmann::json::array()}, {"untracked", nlohmann::json::array()}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(g.audit("git.discard").front()["detail"], "0 tracked, 0 untracked");
}

}  // namespace
}  // namespace zuvo::git
