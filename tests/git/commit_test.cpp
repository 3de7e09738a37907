/*
 * Runs the git commands of the app against real repositories and checks the outcome with git
 * itself. Each test stages files through the shell, sends a request with g.run, then compares the
 * answer, the repository's history and the audit rows. The fixture opens one repository with a
 * single commit, which is why the expected commit counts start from 1.
 */
#include <gtest/gtest.h>

#include "git/commit.hpp"
#include "git_app.hpp"

namespace zuvo::git {
namespace {

struct Commits : testing::GitAppTest {
  void SetUp() override {
    testing::make_repo(repo);
    g.open({repo});
  }
  // An empty root stands for the fixture's own repository.
  nlohmann::json commit(const std::string& text, bool amend, const std::string& root = {}) {
    return {{"repoRoot", root.empty() ? r : root}, {"message", text}, {"amend", amend}};
  }
};

TEST_F(Commits, CommitAmendAndTheAuditRow) {
  put(repo / "b.txt", "b");
  must(repo, "git add b.txt");
  const std::string text = "  first line  \r\n\nbody";
  // The root is spelled with a detour through "..", which must still resolve to the opened
  // repository.
  auto answer = g.run("git_commit", commit(text, false, r + "/sub/.."));
  ASSERT_TRUE(answer.ok) << message(answer);
  auto hash = must(repo, "git rev-parse --short HEAD");
  // git ends its output with a newline, which is cut off before comparing.
  EXPECT_EQ(answer.value, hash.substr(0, hash.size() - 1));
  // git's own clean-up drops trailing blanks; the leading ones show the message went unchanged.
  EXPECT_EQ(must(repo, "git log -1 --format=%B"), "  first line\n\nbody\n\n");
  auto rows = g.audit("git.commit");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["target"], answer.value);
  // The audit row keeps the blanks around the first line but not its "\r", so Windows line endings
  // do not reach the log.
  EXPECT_EQ(rows[0]["detail"], "  first line  ");

  // Amend with a blank message keeps the last message.
  put(repo / "c.txt", "c");
  must(repo, "git add c.txt");
  answer = g.run("git_commit", commit("   ", true));
  ASSERT_TRUE(answer.ok) << message(answer);
  // Still two commits, the first one and the amended one; a third would mean that amend had added
  // a commit.
  EXPECT_EQ(must(repo, "git rev-list --count HEAD"), "2\n");
  EXPECT_EQ(must(repo, "git show --name-only --format= HEAD"), "b.txt\nc.txt\n");
  // The newest row comes first. It records the text as sent, not the older message that the commit
  // kept.
  EXPECT_EQ(g.audit("git.commit").front()["detail"], "   ");
  EXPECT_EQ(commit_first_line(""), "");
  EXPECT_EQ(commit_first_line("\nx"), "");
  EXPECT_EQ(commit_first_line("one"), "one");
}

TEST_F(Commits, RefusalsAndGitsOwnWords) {
  // A blank message is refused only for a new commit; the amend above accepted one.
  EXPECT_EQ(message(g.run("git_commit", commit(" \n\t", false))), "invalid input: commit message is empty");
  // The folder is checked before the message.
  auto elsewhere = g.dir.path().string() + "/elsewhere";
  EXPECT_EQ(message(g.run("git_commit", commit("", false, elsewhere))), "not found: " + elsewhere);
  // A hook's complaint, trimmed; a hook that says nothing.
  put(repo / ".git/hooks/pre-commit", "#!/bin/sh\necho '  the hook says no  ' >&2\nexit 1\n");
  // git skips a hook that is not executable, so without this the commit would go through.
  fs::permissions(repo / ".git/hooks/pre-commit", fs::perms::owner_all);
  put(repo / "d.txt", "d");
  must(repo, "git add d.txt");
  EXPECT_EQ(message(g.run("git_commit", commit("msg", false))), "git: the hook says no");
  put(repo / ".git/hooks/pre-commit", "#!/bin/sh\nexit 1\n");
  EXPECT_EQ(message(g.run("git_commit", commit("msg", false))), "git: git exited with exit code: 1");
  // Refused commits leave no audit row and no new commit.
  EXPECT_TRUE(g.audit("git.commit").empty());
  EXPECT_EQ(must(repo, "git rev-list --count HEAD"), "1\n");
}

TEST_F(Commits, RepositoryAboveTheOpenedFolder) {
  testing::GitApp above;
  auto top = above.dir / "top";
  testing::make_repo(top);
  fs::create_directories(top / "inner");
  // Only the inner folder is opened, yet the request names its parent. That is accepted because
  // the repository there contains the opened folder.
  above.open({top / "inner"});
  put(top / "e.txt", "e");
  must(top, "git add e.txt");
  auto answer = above.run("git_commit", {{"repoRoot", top.string()}, {"message", "e"}, {"amend", false}});
  ASSERT_TRUE(answer.ok) << message(answer);
  EXPECT_EQ(must(top, "git log -1 --format=%s"), "e\n");
}

TEST_F(Commits, InitLogAndDiffPerRepository) {
  auto second = g.dir / "second";
  testing::make_repo(second);
  must(second, "echo two > two.txt && git add two.txt && git commit -qm two && echo more >> two.txt && git add two.txt");
  auto fresh = g.dir / "fresh";
  fs::create_directories(fresh);
  g.open({repo, second, fresh});

  // Without a root the first opened folder is used. The single entry proves it, as the second
  // repository has two commits.
  auto log = g.run("git_log", {{"limit", nullptr}, {"repoRoot", nullptr}});
  ASSERT_TRUE(log.ok) << message(log);
  ASSERT_EQ(log.value.size(), 1u);
  EXPECT_EQ(log.value[0]["subject"], "first");
  EXPECT_EQ(log.value[0]["timestamp"], 1704164645);
  // A limit of 0 still gives one entry, the newest.
  log = g.run("git_log", {{"limit", 0}, {"repoRoot", second.string()}});
  ASSERT_TRUE(log.ok) << message(log);
  ASSERT_EQ(log.value.size(), 1u);
  EXPECT_EQ(log.value[0]["subject"], "two");
  EXPECT_EQ(log.value[0].begin().key(), "oid");

  auto diff = g.run("git_diff_text", {{"staged", true}, {"repoRoot", second.string()}});
  ASSERT_TRUE(diff.ok) << message(diff);
  EXPECT_EQ(diff.value["files"], 1);
  EXPECT_NE(diff.value["text"].get<std::string>().find("+more"), std::string::npos);
  diff = g.run("git_diff_text", {{"staged", true}});
  ASSERT_TRUE(diff.ok);
  // Having nothing staged is a success with empty text. The whole string is compared because the
  // order of the fields counts: text, truncated, files is not alphabetical.
  EXPECT_EQ(diff.value.dump(), R"({"text":"","truncated":false,"files":0})");
  // The folder is open but holds no repository, which gives a different error from an unknown
  // folder.
  EXPECT_EQ(message(g.run("git_log", {{"repoRoot", fresh.string()}})),
            "git: " + fresh.string() + " is not inside a git repository");

  // Running init on an existing repository must succeed and leave its one commit in place.
  ASSERT_TRUE(g.run("git_init").ok);
  EXPECT_EQ(g.audit("git.init").size(), 1u);
  EXPECT_EQ(must(repo, "git rev-list --count HEAD"), "1\n");
  auto again = g.run("git_log", {{"repoRoot", nullptr}});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value.size(), 1u);
}

}  // namespace
}  // namespace zuvo::git
