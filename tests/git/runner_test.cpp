/*
 * Runs real git processes through the runner and checks what the child receives, what the caller
 * gets back, and what is left running afterwards. Most probes are git aliases that start with "!",
 * which git hands to a shell, so a test can look at the child's surroundings from inside or make
 * it fail or hang on demand. A fresh repository is made before each test, under a fixed identity.
 * The last test covers the queries built on the runner: finding a root, checking for a commit and
 * turning paths into pathspecs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

#include "git/repo.hpp"
#include "git/runner.hpp"
#include "git_fixture.hpp"
#include "support/process_ended.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::git {
namespace {

namespace fs = std::filesystem;
using testing::must;
using testing::process_ended;
using testing::put;
using testing::slurp;
using Args = std::vector<std::string>;

// Member order matters: repo is built from tmp, so tmp must come first. The temporary path is made
// canonical because the root git reports is compared with repo as it stands, and a symbolic link
// in the path would make the two differ.
struct RunnerTest : ::testing::Test {
  testing::GitIdentity identity;
  testing::TempFolder tmp;
  fs::path repo = fs::canonical(tmp.path()) / "repo";
  void SetUp() override { testing::make_repo(repo); }
  // The body is placed between single quotes for the shell, so it must not contain one itself.
  // Dollar signs and double quotes reach the configuration untouched and are expanded only when
  // the alias runs.
  void alias(const std::string& name, const std::string& body) {
    must(repo, "git config alias." + name + " '" + body + "'");
  }
};

// Polls for up to 2 seconds, 200 rounds of 10 ms, because a killed process does not vanish at the
// moment the signal is sent.
bool process_gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (process_ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(RunnerTest, EveryChildGetsTheFixedOptionsEnvironmentNullInputAndItsOwnSession) {
  ::setenv("GIT_TERMINAL_PROMPT", "1", 1);  // inherited values are replaced, not duplicated
  // The alias prints six lines, which are read back below in the same order. Field 6 of
  // /proc/PID/stat is the session id, printed next to the parent's process id. The final grep
  // counts how often the variable occurs in the environment, which would be 2 if the inherited
  // entry had been kept beside the new one.
  alias("probe",
        "!f() { echo \"$GIT_TERMINAL_PROMPT $GIT_OPTIONAL_LOCKS\"; git config core.quotepath; git config color.ui; "
        "readlink /proc/self/fd/0; echo \"$(cut -d\" \" -f6 /proc/$$/stat) $PPID\"; env | grep -c "
        "^GIT_TERMINAL_PROMPT=; }; f");
  auto out = git_stdout(repo, {"probe"}, RepoTrust::Trusted);
  ::unsetenv("GIT_TERMINAL_PROMPT");
  ASSERT_TRUE(out) << out.error().message();
  std::istringstream lines(*out);
  std::string env, quotepath, color, input, session, count;
  std::getline(lines, env);
  std::getline(lines, quotepath);
  std::getline(lines, color);
  std::getline(lines, input);
  std::getline(lines, session);
  std::getline(lines, count);
  EXPECT_EQ(env, "0 0");
  EXPECT_EQ(quotepath, "off");
  EXPECT_EQ(color, "false");
  EXPECT_EQ(input, "/dev/null");
  // The alias's shell is git's child: its session is the one git leads.
  auto space = session.find(' ');
  EXPECT_EQ(session.substr(0, space), session.substr(space + 1));
  EXPECT_EQ(count, "1");
  EXPECT_EQ(git_leading_args(repo, RepoTrust::Trusted), (Args{"-c", "core.quotepath=off", "-c", "color.ui=false"}));
}

TEST_F(RunnerTest, CallersInputIsGitsStandardInput) {
  // More than a pipe holds, with NUL bytes: git reads it whole while the runner waits for it.
  std::string bytes;
  // A Linux pipe holds 64 KiB by default, so 300000 bytes cannot be written in one go before git
  // starts reading. The hash matches that of the file only if every byte arrives, NUL bytes
  // included, and git then sees the end of its input.
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i) + '\0' + "\n";
  put(repo / "input.bin", bytes);
  auto expected = must(repo, "git hash-object input.bin");
  const Args args = {"hash-object", "--stdin"};
  auto out = run_git_with(repo, args, RepoTrust::Trusted, {.input = bytes});
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->stdout_bytes, expected);
}

TEST_F(RunnerTest, ExtraVariableReachesOnlyTheChild) {
  alias("showvar", "!printf %s \"$ZUVO_PROBE_VAR\"");
  const Args args = {"showvar"};
  auto out = run_git(repo, args, RepoTrust::Trusted, GitEnvVar{"ZUVO_PROBE_VAR", "child only"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "child only");
  // The variable must not show up in the test's own process, where other threads and later
  // children would see it.
  EXPECT_EQ(std::getenv("ZUVO_PROBE_VAR"), nullptr);
}

TEST_F(RunnerTest, OverrunKillsTheWholeTreeWithinTheLimit) {
  auto pids = repo / "pids";
  // Records two process ids, the alias's shell and its background sleep, before the second sleep
  // blocks. Killing git alone would leave both of them running.
  alias("hang", "!f() { echo $$ > " + pids.string() + "; sleep 60 & echo $! >> " + pids.string() +
                    "; sleep 60; }; f");
  // The option pair before the command and the flag after it must not appear in the message, which
  // names just "hang".
  const Args args = {"-c", "x.y=z", "hang", "--flag"};
  auto start = std::chrono::steady_clock::now();
  auto out = run_git_timeout(repo, args, 1, RepoTrust::Trusted);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(),
            "git: git hang did not finish within 1 s and was stopped. If it left .git/index.lock behind, delete "
            "that file once no other git process is running.");
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  std::istringstream recorded(slurp(pids));
  int count = 0;
  for (pid_t pid; recorded >> pid; ++count) EXPECT_TRUE(process_gone(pid)) << pid;
  // Without this count an empty or missing pid file would pass, since the loop above would then
  // check nothing.
  EXPECT_EQ(count, 2);
}

TEST_F(RunnerTest, FailuresReadAsTheSystemsOwnWords) {
  alias("fail128", "!printf \"fatal: broken here\\n\" >&2; exit 128");
  alias("fail1", "!exit 1");
  alias("badbytes", "!printf \"a\\377b\\n\"");
  testing::TempFolder empty_path;
  struct Case {
    std::string name;
    fs::path folder;
    std::string path_env;  // empty: unchanged
    Args args;
    std::string error;  // empty: success, `out` compared
    std::string out;
  };
  const std::string missing = (repo / "missing").string();
  // The row with neither folder nor git fixes the order of the checks: the missing folder is
  // reported first. A failing git is quoted from its error output, or described by its exit code
  // when it printed nothing. On success an invalid byte becomes U+FFFD and the final line break
  // stays.
  const std::vector<Case> cases = {
      {"missing folder", repo / "missing", "", {"status"}, "git: folder does not exist: " + missing, ""},
      {"missing folder and no git", repo / "missing", empty_path.path().string(), {"status"},
       "git: folder does not exist: " + missing, ""},
      {"a file as folder", repo / "a.txt", "", {"status"}, "git: folder does not exist: " + (repo / "a.txt").string(),
       ""},
      {"no git on PATH", repo, empty_path.path().string(), {"status"},
       "git: not found on PATH. Install it from git-scm.com to use Source Control", ""},
      {"status 128 with a line", repo, "", {"fail128"}, "git: fatal: broken here", ""},
      {"exit 1 without stderr", repo, "", {"fail1"}, "git: git exited with exit code: 1", ""},
      {"invalid UTF-8, untrimmed", repo, "", {"badbytes"}, "", "a\xEF\xBF\xBD" "b\n"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that the changed PATH lasts for one row. The rows after it need
    // to find git again.
    std::optional<testing::ScopedEnvVar> path;
    if (!c.path_env.empty()) path.emplace("PATH", c.path_env.c_str());
    auto out = git_stdout(c.folder, c.args, RepoTrust::Trusted);
    if (c.error.empty()) {
      ASSERT_TRUE(out) << c.name << ": " << out.error().message();
      EXPECT_EQ(*out, c.out) << c.name;
    } else {
      ASSERT_FALSE(out) << c.name;
      EXPECT_EQ(out.error().message(), c.error) << c.name;
      EXPECT_EQ(out.error().kind(), ErrorKind::Git) << c.name;
    }
  }
  // run_git itself reports a non-zero exit as output.
  const Args fail = {"fail128"};
  // git_stdout turned this same exit into an error above. Callers of run_git have to look at the
  // status themselves, and they get the error output untrimmed.
  auto raw = run_git(repo, fail, RepoTrust::Trusted);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->status, 128);
  EXPECT_EQ(raw->stderr_bytes, "fatal: broken here\n");
}

TEST_F(RunnerTest, SubcommandOfTheTimeoutText) {
  struct Case {
    Args args;
    std::string name;
  };
  // Leading options are skipped, and -c is skipped together with its value, so "x=y" is not taken
  // for the command. When nothing remains the name is empty, which leaves the two spaces in the
  // timeout text below.
  const std::vector<Case> cases = {
      {{"-c", "credential.helper=", "-c", "x=y", "push", "origin"}, "push"},
      {{"-c", "a=b", "pull"}, "pull"},
      {{"--no-pager", "-c", "a=b"}, ""},
      {{}, ""},
      {{"log", "-n1"}, "log"},
  };
  for (const auto& c : cases) EXPECT_EQ(git_subcommand(c.args), c.name);
  EXPECT_TRUE(git_timeout_text(Args{"--bare"}, 600).starts_with("git  did not finish within 600 s"));
}

TEST_F(RunnerTest, ManyRunsAtOnceEachGetTheirOwnAnswer) {
  auto head = must(repo, "git rev-parse HEAD");
  // Sized before the threads start, so each one writes to its own element, needs no lock, and the
  // references stay valid. The answers are read only after all threads are joined.
  std::vector<std::string> answers(32);
  std::vector<std::thread> threads;
  for (auto& answer : answers) {
    threads.emplace_back([&] {
      auto out = git_stdout(repo, {"rev-parse", "HEAD"}, RepoTrust::Trusted);
      answer = out ? *out : out.error().message();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, head);
}

TEST_F(RunnerTest, AnEscapedDescendantHoldingThePipeDoesNotHoldTheAnswer) {
  auto pidfile = repo / "escaped";
  // setsid moves the descendant into a session of its own, out of reach of a signal to git's
  // group, while it keeps the inherited output pipe open. The escaped dollars are expanded by the
  // inner shell, and exec keeps that process id for the sleep. The 0.2 s pause gives the pid file
  // time to be written.
  alias("escape", "!f() { echo before; setsid sh -c \"echo \\$\\$ > " + pidfile.string() +
                      "; exec sleep 60\" & sleep 0.2; }; f");
  auto out = git_stdout(repo, {"escape"}, RepoTrust::Trusted);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "before\n");
  pid_t escaped = 0;
  std::ifstream(pidfile) >> escaped;
  // Must stop the test here: kill with process id 0 would signal the test's own process group.
  ASSERT_GT(escaped, 0);
  // The answer came while the descendant still held the pipe.
  EXPECT_FALSE(process_ended(escaped));
  ::kill(escaped, SIGKILL);
}

TEST_F(RunnerTest, RepositoryQueries) {
  auto sub = repo / "sub";
  fs::create_directories(sub);
  // Only sub exists, so the search has to start from the nearest existing folder above the given
  // path.
  auto root = repo_root(sub / "not" / "yet.txt", RepoTrust::Trusted);
  ASSERT_TRUE(root && *root);
  EXPECT_EQ(**root, repo);
  testing::TempFolder outside;
  auto none = repo_root(outside.path(), RepoTrust::Trusted);
  // Being outside a repository is a successful answer with no value here, while require_repo_root
  // makes an error of it.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto no_repo = require_repo_root(outside.path(), RepoTrust::Trusted);
  ASSERT_FALSE(no_repo);
  EXPECT_EQ(no_repo.error().message(), "git: " + outside.path().string() + " is not inside a git repository");

  auto fresh = repo / "fresh";
  testing::make_repo(fresh, false);
  // The fallback is the opposite of the expected value, so a call that fails cannot pass as the
  // right answer.
  EXPECT_EQ(has_head_commit(fresh, RepoTrust::Trusted).value_or(true), false);
  EXPECT_EQ(has_head_commit(repo, RepoTrust::Trusted).value_or(false), true);

  const fs::path paths[] = {repo, sub / "file.txt", repo / "back\\slash*.txt"};
  auto pathspecs = literal_pathspecs(repo, paths);
  ASSERT_TRUE(pathspecs);
  EXPECT_EQ(*pathspecs, (Args{":(literal).", ":(literal)sub/file.txt", ":(literal)back\\slash*.txt"}));
  // The sibling's path begins with the same characters as the repository's, so a plain string
  // prefix test would accept it. One path outside refuses the whole list, although the first is
  // fine.
  const fs::path elsewhere[] = {sub / "ok", repo.parent_path() / "repo-sibling" / "x"};
  auto refused = literal_pathspecs(repo, elsewhere);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "git: " + (repo.parent_path() / "repo-sibling" / "x").string() + " is not inside repository " + repo.string());
  EXPECT_EQ(git_path_to_native("/r", "a b/c\\d.txt"), "/r/a b/c\\d.txt");
  EXPECT_EQ(git_path_to_native("/", "x"), "/x");
}

}  // namespace
}  // namespace zuvo::git
