// Collecting a worktree builds its snapshot in a temporary index: the worktree's own index and
// status stay byte for byte, and no temporary file is left, also when the add step fails.
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::kind;
using testing::WorktreeTest;

struct Own {
  std::string index, status;
};

Own own_state(const fs::path& worktree) {
  auto gitdir = testing::must(worktree, "git rev-parse --git-dir");
  gitdir.pop_back();
  return {slurp(fs::path(gitdir) / "index"), testing::must(worktree, "git status --porcelain=v2 -z --untracked-files=all")};
}

TEST_F(WorktreeTest, SnapshotLeavesTheWorktreeAsItWas) {
  auto w = create("Agent");
  fs::path path(w["path"].get<std::string>());
  put(path / "new.txt", "n\n");
  put(path / "shared.txt", "changed\n");
  put(path / ".gitignore", "*.log\n");
  put(path / "skip.log", "ignored\n");
  must(path, "git mv a.txt moved.txt && git add shared.txt");
  auto before = own_state(path);

  auto first = collect(w);
  auto after = own_state(path);
  EXPECT_EQ(after.index, before.index);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(leftover_indexes(), 0);

  std::map<std::string, nlohmann::json> by_path;
  for (const auto& file : first["files"]) by_path[file["path"]] = file;
  EXPECT_EQ(by_path.count("skip.log"), 0u);
  EXPECT_EQ(by_path["new.txt"]["status"], "A");
  EXPECT_EQ(by_path["moved.txt"]["status"], "R");
  EXPECT_EQ(by_path["moved.txt"]["origPath"], "a.txt");
  EXPECT_EQ(by_path["shared.txt"]["origPath"], nullptr);
  auto commit = first["commit"].get<std::string>();
  EXPECT_EQ(must(repo, "git log -1 --format=%an/%cn " + commit), "ZUVOFORGE/ZUVOFORGE\n");
  EXPECT_EQ(must(repo, "git rev-parse refs/zuvo/snapshots/" + w["id"].get<std::string>()), commit + "\n");

  // Collected again unchanged: a new commit on HEAD whose second parent is the first snapshot.
  auto second = collect(w);
  EXPECT_EQ(must(repo, "git rev-parse " + second["commit"].get<std::string>() + "^2"), commit + "\n");
}

TEST_F(WorktreeTest, UnchangedWorktreeIsItsHead) {
  auto w = create("Agent");
  auto snapshot = collect(w);
  EXPECT_EQ(snapshot["commit"], w["baseCommit"]);
  EXPECT_EQ(snapshot["files"], nlohmann::json::array());
}

TEST_F(WorktreeTest, FailedAddLeavesNoIndexAndRecordsNothing) {
  auto w = create("Agent");
  fs::path path(w["path"].get<std::string>());
  // A required clean filter that fails stops the add (the workspace is trusted, so filters run).
  must(repo, "git config filter.bad.clean false && git config filter.bad.required true");
  put(path / ".gitattributes", "*.bin filter=bad\n");
  put(path / "data.bin", "payload\n");
  auto before = own_state(path);
  auto answer = g.run("worktree_collect", {{"id", w["id"]}});
  EXPECT_FALSE(answer.ok) << answer.value.dump();
  EXPECT_EQ(kind(answer), "Git");
  EXPECT_EQ(leftover_indexes(), 0);
  EXPECT_EQ(own_state(path).index, before.index);
  auto listed = ok("worktree_list");
  EXPECT_EQ(listed[0]["snapshotCommit"], nullptr);
}

TEST_F(WorktreeTest, CollectRefusesAWorktreeChangedByHand) {
  auto w = create("Agent");
  fs::path path(w["path"].get<std::string>());
  must(path, "git checkout -q -b other");
  auto answer = g.run("worktree_collect", {{"id", w["id"]}});
  EXPECT_EQ(kind(answer), "Conflict");
  EXPECT_EQ(message(answer), w["path"].get<std::string>() + " is not the worktree ZUVOFORGE created: it is on other instead of " +
                                 w["branch"].get<std::string>() + "; it is left alone");
  must(path, "git checkout -q --detach");
  EXPECT_NE(message(g.run("worktree_collect", {{"id", w["id"]}})).find("it is on a detached HEAD instead of"),
            std::string::npos);
  EXPECT_EQ(must(repo, "git for-each-ref refs/zuvo"), "");
}

}  // namespace
}  // namespace zuvo::git
