/*
 * Drives push and pull through the application against bare repositories on disk, then checks the
 * helpers that word git's errors and decide where a GitHub token may go. The repository tests
 * build their history with shell scripts, open the folders as trusted roots, run a command, and
 * compare its answer, the repositories and the audit rows. The helper tests are plain tables and
 * need no repository.
 */
#include <gtest/gtest.h>

#include "git/remotes.hpp"
#include "git_app.hpp"

namespace zuvo::git {
namespace {

struct PushPull : testing::GitAppTest {
  nlohmann::json at(const fs::path& folder) { return {{"repoRoot", folder.string()}}; }
  // The bare repositories sit beside the working one, so the scripts can name them as
  // ../remote.git and ../backup.git. They start empty, which lets the first push to either
  // succeed.
  void SetUp() override {
    must(g.dir.path(), "git init -q --bare -b main remote.git && git init -q --bare -b main backup.git");
    testing::make_repo(repo);
  }
};

TEST_F(PushPull, PushChoosesTheRemoteAndSetsTheUpstream) {
  // backup is added first and also sorts first, so choosing origin shows a preference for that
  // name and not for the first remote listed.
  must(repo, "git remote add backup ../backup.git && git remote add origin ../remote.git");
  g.open({repo});
  auto answer = g.run("git_push", at(repo));
  ASSERT_TRUE(answer.ok) << message(answer);
  EXPECT_EQ(answer.value, "Pushed main to origin");
  EXPECT_EQ(must(repo, "git rev-parse --abbrev-ref @{u}"), "origin/main\n");
  // With an upstream: plain push, answer names the upstream's remote.
  must(repo, "echo more >> a.txt && git commit -qam more");
  answer = g.run("git_push", at(repo));
  EXPECT_EQ(answer.value, "Pushed main to origin");
  // The answer text alone would not prove a transfer, so the commit in the bare repository is
  // compared with the local one.
  EXPECT_EQ(must(g.dir / "remote.git", "git rev-parse main"), must(repo, "git rev-parse HEAD"));
  auto rows = g.audit("git.push");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["target"], r);

  // A single remote is used whatever its name, here without any origin to prefer.
  auto fork = g.dir / "forked";
  testing::make_repo(fork);
  must(fork, "git remote add fork ../backup.git");
  g.open({fork});
  EXPECT_EQ(g.run("git_push", at(fork)).value, "Pushed main to fork");
}

TEST_F(PushPull, RefusalsInTheUsersWords) {
  // The second clone pushes a commit that repo has not fetched, and repo then commits its own.
  // Both histories now hold one commit the other lacks, so the push is rejected and the pull
  // cannot fast-forward.
  must(repo, "git remote add origin ../remote.git && git push -q -u origin main 2>/dev/null && "
             "git clone -q ../remote.git ../other && cd ../other && echo theirs > t.txt && git add t.txt && "
             "git commit -qm theirs && git push -q 2>/dev/null");
  must(repo, "echo mine > m.txt && git add m.txt && git commit -qm mine");
  auto lonely = g.dir / "lonely";
  testing::make_repo(lonely);
  auto detached = g.dir / "detached";
  testing::make_repo(detached);
  must(detached, "git remote add origin ../remote.git && git checkout -q --detach");
  // The folder exists but is not among the opened roots, so its refusal is about the workspace
  // boundary and not about a missing path.
  fs::create_directories(g.dir / "nowhere");
  g.open({repo, lonely, detached});
  struct Case {
    std::string command;
    fs::path folder;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"git_push", repo, "git: The remote has commits you do not have. Pull first."},
      {"git_pull", repo, "git: Your commits and the remote's have gone apart: this needs a merge or a rebase in a terminal."},
      {"git_push", lonely, "git: this repository has no remote to push to yet"},
      {"git_pull", lonely, "git: this branch has no upstream yet: push it first"},
      {"git_push", detached, "git: not on a branch: check one out to push it"},
      {"git_pull", detached, "git: this branch has no upstream yet: push it first"},
      {"git_push", g.dir / "nowhere", "path is outside the open workspace: " + (g.dir / "nowhere").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(message(g.run(c.command, at(c.folder))), c.message) << c.command;
  // Refused commands leave no audit row, so the single pull row expected further down must come
  // from the pull that succeeds.
  EXPECT_TRUE(g.audit("git.push").empty());
  EXPECT_TRUE(g.audit("git.pull").empty());

  // Pull after the branch is back in line: fast-forward, one audit row.
  must(repo, "git reset -q --hard HEAD~1");
  auto answer = g.run("git_pull", at(repo));
  ASSERT_TRUE(answer.ok) << message(answer);
  EXPECT_EQ(answer.value, "Pulled");
  EXPECT_TRUE(fs::exists(repo / "t.txt"));
  EXPECT_EQ(g.audit("git.pull").size(), 1u);
}

TEST(PushPullError, OneSentenceFromGitsOwnWords) {
  struct Case {
    std::string stderr_text;
    std::string message;
  };
  const std::string pull_first = "The remote has commits you do not have. Pull first.";
  const std::string sign_in = "The remote did not accept your sign-in. Connect GitHub, or set up credentials for it.";
  const std::string apart = "Your commits and the remote's have gone apart: this needs a merge or a rebase in a terminal.";
  // The order of the checks matters: the second row holds both a 403 and a rejection, and the
  // rejection wins. Matching ignores case, as "Authentication Failed" shows. Text that fits no
  // known failure is reduced to its last line with content, trimmed, and empty text gives the
  // trimmed fallback.
  const std::vector<Case> cases = {
      {" ! [rejected] main -> main (fetch first)\n", pull_first},
      {"remote: HTTP 403\n ! [rejected] x (non-fast-forward)\n", pull_first},
      {"fatal: Authentication Failed for 'https://github.com/o/r.git/'\n", sign_in},
      {"fatal: unable to access 'https://github.com/o/r/': The requested URL returned error: 403\n", sign_in},
      {"git@github.com: Permission denied (publickey).\n", sign_in},
      {"fatal: could not read Username for 'https://github.com': terminal prompts disabled\n", sign_in},
      {"fatal: Not Possible To Fast-Forward, aborting.\n", apart},
      // "403" inside a hash, or a local file that cannot be written, is no sign-in failure.
      {"error: object 4031abc is corrupt\nfatal: bad object\n", "fatal: bad object"},
      {"error: unable to unlink old 'x': Permission denied\nfatal: cannot update\n\n  \n", "fatal: cannot update"},
      {"  just this  \r\n\n", "just this"},
      {"", "the pull failed"},
  };
  for (const auto& c : cases) {
    auto error = push_pull_error(c.stderr_text, " the pull failed ");
    EXPECT_EQ(error.kind(), ErrorKind::Git);
    EXPECT_EQ(error.detail(), c.message) << c.stderr_text;
  }
}

TEST(GitHubToken, OnlyAnExactGitHubHttpsRemoteTakesIt) {
  struct Case {
    std::string url;
    bool takes;
  };
  const std::vector<Case> cases = {
      {"https://github.com/o/r.git", true},     {"  https://github.com/o/r\n", true},
      {"https://github.com/", true},            {"https://github.com", false},
      {"HTTPS://GITHUB.COM/o/r", false},        {"git@github.com:o/r.git", false},
      {"http://github.com/o/r", false},         {"https://github.com.evil.example/o/r", false},
      {"https://evil.example/@github.com/o/r", false},
  };
  for (const auto& c : cases) EXPECT_EQ(takes_github_token(c.url), c.takes) << c.url;
  // The helper is a shell function that reads the token from the environment when git calls it.
  // The arguments therefore carry the variable's name and not its value, which matters because
  // other processes can list a command line.
  EXPECT_EQ(github_credential_args(),
            (std::vector<std::string>{"-c", "credential.https://github.com.helper=", "-c",
                                      "credential.https://github.com.helper=!f() { echo username=x-access-token; echo "
                                      "\"password=$ZUVO_GITHUB_TOKEN\"; }; f"}));
}

}  // namespace
}  // namespace zuvo::git
