// What the launcher and the review pane read: the base check, the listing, the diff cut, the two
// versions of a file and its path rule, and the conflict check's failures.
#include <sys/stat.h>

#include <chrono>

#include "git/worktree_commits.hpp"
#include "git/worktree_conflicts.hpp"
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::kind;
using testing::WorktreeTest;
using WorktreeCheckTest = testing::GitAppTest;

TEST_F(WorktreeCheckTest, States) {
  EXPECT_EQ(kind(g.run("worktree_check")), "NoWorkspace");
  fs::create_directories(repo);
  g.open({repo});
  auto plain = g.run("worktree_check");
  EXPECT_EQ(plain.value["unavailable"], "the folder is not a git repository");
  EXPECT_EQ(plain.value["repoRoot"], nullptr);
  testing::make_repo(repo, false);
  auto empty = g.run("worktree_check");
  EXPECT_EQ(empty.value["repoRoot"], r);
  EXPECT_EQ(empty.value["unavailable"], "the repository has no commits yet (worktrees start from the last commit)");
  must(repo, "echo a > a && git add a && git commit -qm a && git checkout -q --detach");
  for (int i = 0; i < 35; ++i) put(repo / ("u" + std::to_string(i)), "u");
  auto detached = g.run("worktree_check").value;
  EXPECT_EQ(detached["branch"], nullptr);
  EXPECT_EQ(detached["unavailable"], nullptr);
  EXPECT_EQ(detached["uncommittedCount"], 35);
  EXPECT_EQ(detached["uncommitted"].size(), 20u);
  auto refused = g.run("worktree_create", {{"missionId", nullptr}, {"owner", "A"}, {"objective", nullptr},
                                           {"allowUncommitted", false}});
  EXPECT_EQ(message(refused),
            "Your checkout has 35 uncommitted changes. Worktrees start from the last commit (HEAD); your changes stay "
            "in your checkout and are not seen by the agents. Confirm to go on; ZUVOFORGE never stashes or commits "
            "them for you.");
}

TEST_F(WorktreeTest, CreateRefusesBadInput) {
  auto run = [&](nlohmann::json mission, std::string owner) {
    return g.run("worktree_create",
                 {{"missionId", mission}, {"owner", owner}, {"objective", nullptr}, {"allowUncommitted", false}});
  };
  const std::string owner_text = "invalid input: the worktree owner must be one line of at most 60 characters";
  EXPECT_EQ(message(run(nullptr, std::string(61, 'a'))), owner_text);
  EXPECT_EQ(message(run(nullptr, "a\tb")), owner_text);
  EXPECT_EQ(message(run(nullptr, "  ")), owner_text);
  EXPECT_TRUE(run(nullptr, std::string(60, 'a') + "   ").ok);
  EXPECT_EQ(message(run("m/../x", "A")), "invalid input: not a worktree or mission id: \"m/../x\"");
  EXPECT_EQ(message(run("m00000000", "A")), "not found: mission m00000000");
  auto punct = create("!!!");
  EXPECT_NE(punct["branch"].get<std::string>().find("/agent-"), std::string::npos);
}

TEST_F(WorktreeTest, ListingPresenceAndCommitsAhead) {
  auto kept = create("Kept");
  auto gone = create("Gone", kept["missionId"]);
  auto moved = create("Moved", kept["missionId"]);
  must(kept["path"].get<std::string>(), "echo 1 > c && git add c && git commit -qm c && echo 2 > d");
  fs::remove_all(gone["path"].get<std::string>());
  must(moved["path"].get<std::string>(), "git checkout -q -b other");
  auto listed = ok("worktree_list");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_TRUE(listed[0]["present"]);
  EXPECT_EQ(listed[0]["commitsAhead"], 1);
  EXPECT_EQ(listed[0]["changes"].size(), 1u);
  for (int i : {1, 2}) {
    EXPECT_FALSE(listed[i]["present"]);
    EXPECT_EQ(listed[i]["head"], nullptr);
    EXPECT_EQ(listed[i]["commitsAhead"], 0);
  }
  auto missions = ok("worktree_missions");
  ASSERT_EQ(missions.size(), 1u);
  EXPECT_EQ(missions[0]["reviewPresent"], false);
}

TEST_F(WorktreeTest, DiffIsCutOnALineBeforeTheLimit) {
  auto w = create("Agent");
  fs::path path(w["path"].get<std::string>());
  std::string big;
  while (big.size() < 300000) big += "ünïcödé line of text ✓✓✓\n";
  put(path / "big.txt", big);
  put(path / "small.txt", "s\n");
  auto diff = ok("worktree_diff", {{"id", w["id"]}});
  EXPECT_TRUE(diff["truncated"]);
  EXPECT_EQ(diff["files"], 2);
  auto text = diff["text"].get<std::string>();
  EXPECT_LE(text.size(), 204800u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(leftover_indexes(), 0);
  // Its own index stays untouched: the files are still untracked there.
  EXPECT_EQ(must(path, "git status --porcelain"), "?? big.txt\n?? small.txt\n");
}

TEST_F(WorktreeTest, FileVersionsAndThePathRule) {
  auto w = create("Agent");
  fs::path path(w["path"].get<std::string>());
  put(path / "new.txt", "new\n");
  fs::remove(path / "a.txt");
  put(g.dir / "secret.txt", "secret\n");
  fs::create_symlink(g.dir / "secret.txt", path / "out-link");
  fs::create_symlink("/dev/zero", path / "zero");
  ASSERT_EQ(::mkfifo((path / "pipe").c_str(), 0600), 0);
  put(path / "a..b", "dots\n");

  auto file = [&](const std::string& name) { return g.run("worktree_file", {{"id", w["id"]}, {"path", name}}); };
  auto created = file("  new.txt ");
  EXPECT_EQ(created.value["path"], "new.txt");
  EXPECT_EQ(created.value["original"], nullptr);
  EXPECT_EQ(created.value["modified"], "new\n");
  auto deleted = file("a.txt");
  EXPECT_EQ(deleted.value["original"], "one\n");
  EXPECT_EQ(deleted.value["modified"], nullptr);
  EXPECT_EQ(file("a..b").value["modified"], "dots\n");

  struct Case {
    std::string path, kind;
  } cases[] = {{"../x", "OutsideWorkspace"},    {"sub/../../x", "OutsideWorkspace"}, {"/etc/passwd", "OutsideWorkspace"},
               {"out-link", "OutsideWorkspace"}, {"", "InvalidInput"},               {"   ", "InvalidInput"}};
  for (const auto& c : cases) EXPECT_EQ(kind(file(c.path)), c.kind) << c.path;

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(file("pipe").value["modified"], nullptr);
  EXPECT_EQ(file("zero").value["modified"], nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(WorktreeTest, ConflictCheckFailuresAreErrors) {
  auto a = create("A");
  collect(a);
  auto bad = merge_tree_conflicts(repo, "HEAD", "no-such-revision", RepoTrust::Trusted);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find("no-such-revision"), std::string::npos);
  testing::ScopedEnvVar no_git("PATH", "/nonexistent");
  auto answer = g.run("worktree_conflicts", {{"missionId", a["missionId"]}});
  EXPECT_EQ(kind(answer), "Git");
}

TEST_F(WorktreeTest, PresentCommitTreesKeepsOnlyCommitsAskedForByFullName) {
  must(repo, "git tag -a -m t v1");
  auto head = must(repo, "git rev-parse HEAD");
  auto tree = must(repo, "git rev-parse HEAD^{tree}");
  auto tag = must(repo, "git rev-parse v1");
  head.pop_back();
  tree.pop_back();
  tag.pop_back();
  const std::vector<std::string> asked = {head, tag, tree, std::string(40, 'a'), "HEAD", "--all", head.substr(0, 12)};
  auto trees = present_commit_trees(repo, asked, RepoTrust::Trusted);
  ASSERT_TRUE(trees) << trees.error().message();
  EXPECT_EQ(*trees, (std::map<std::string, std::string>{{head, tree}}));
  testing::ScopedEnvVar no_git("PATH", "/nonexistent");
  auto none = present_commit_trees(repo, std::vector<std::string>{"HEAD"}, RepoTrust::Trusted);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(present_commit_trees(repo, asked, RepoTrust::Trusted));
}

TEST_F(WorktreeTest, ConflictCheckLeavesOutASnapshotTheRepositoryLost) {
  auto a = create("A");
  auto b = create("B", a["missionId"]);
  put(fs::path(a["path"].get<std::string>()) / "shared.txt", "A\n");
  put(fs::path(b["path"].get<std::string>()) / "shared.txt", "B\n");
  collect(a);
  collect(b);
  must(repo, "git update-ref -d refs/zuvo/snapshots/" + b["id"].get<std::string>() +
                 " && git reflog expire --expire=now --all && git gc -q --prune=now");
  auto report = ok("worktree_conflicts", {{"missionId", a["missionId"]}});
  EXPECT_EQ(report["checked"], nlohmann::json{a["id"]});
  EXPECT_EQ(report["unchecked"], nlohmann::json{b["id"]});
  EXPECT_EQ(report["pairs"], nlohmann::json::array());
  // Collected again, it is back in the matrix with its conflict.
  collect(b);
  auto again = ok("worktree_conflicts", {{"missionId", a["missionId"]}});
  EXPECT_EQ(again["unchecked"], nlohmann::json::array());
  ASSERT_EQ(again["pairs"].size(), 1u);
  EXPECT_EQ(again["pairs"][0]["files"], nlohmann::json{"shared.txt"});
}

}  // namespace
}  // namespace zuvo::git
