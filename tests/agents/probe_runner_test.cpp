// The probe runner with real programs: exit statuses, output capture and its cap, empty input, and
// a time-out that takes the program's whole process group down with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "agents/probe_runner.hpp"
#include "../terminals/terminal_test_support.hpp"
#include "test_paths.hpp"

namespace zuvo::agents {
namespace {

using namespace std::chrono_literals;
using terminals::testing::eventually;
using terminals::testing::process_alive;

std::string fake(std::string_view name) { return fmt::format("{}/tests/fixtures/agents/bin/{}", ZUVO_SOURCE_DIR, name); }

// Runs `script` with /bin/sh.
std::expected<ProbeOutput, std::string> run_sh(std::string script, ProbeLimits limits = {}) {
  return run_with_timeout("/bin/sh", {"-c", std::move(script)}, limits);
}

TEST(ProbeRunner, StatusesAndStreams) {
  struct Case {
    std::string script;
    std::string status;
    bool success;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"echo 1.2.3", "exit code: 0", true, "1.2.3\n", ""},
      {"echo oops >&2; exit 3", "exit code: 3", false, "", "oops\n"},
      {"kill -TERM $$", "exit code: 143", false, "", ""},
      // Standard input is the null device: a reader sees its end at once.
      {"cat; echo done", "exit code: 0", true, "done\n", ""},
      // Bytes that are not UTF-8 come back replaced, never as an error.
      {"printf 'a\\377b'", "exit code: 0", true, "a\uFFFDb", ""},
  };
  for (const auto& c : cases) {
    auto run = run_sh(c.script);
    ASSERT_TRUE(run) << c.script << ": " << run.error();
    EXPECT_EQ(run->status, c.status) << c.script;
    EXPECT_EQ(run->success, c.success) << c.script;
    EXPECT_EQ(run->stdout_text, c.out) << c.script;
    EXPECT_EQ(run->stderr_text, c.err) << c.script;
  }
}

TEST(ProbeRunner, FakeAgentsAnswerTheirVersion) {
  auto run = run_with_timeout(fake("claude"), {"--version"});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->stdout_text, "2.1.3 (Claude Code)\n");
  EXPECT_TRUE(run->success);
}

TEST(ProbeRunner, MissingProgramGivesTheSystemText) {
  auto run = run_with_timeout("/nonexistent/agent", {"--version"});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), "No such file or directory (os error 2)");
}

TEST(ProbeRunner, OutputIsCappedWhileTheProgramRunsToItsEnd) {
  ::setenv("FAKE_AGENT_VARIANT_CODEX", "version-flood=3000000", 1);
  auto run = run_with_timeout(fake("codex"), {"--version"}, {.output_bytes = 100'000});
  ::unsetenv("FAKE_AGENT_VARIANT_CODEX");
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->success);  // the program was not blocked on a full pipe
  EXPECT_EQ(run->stdout_text, std::string(100'000, 'x'));
}

TEST(ProbeRunner, TimeOutKillsTheWholeGroup) {
  auto pidfile = std::filesystem::path(::testing::TempDir()) / fmt::format("probe_child_{}", ::getpid());
  std::filesystem::remove(pidfile);
  ::setenv("FAKE_AGENT_VARIANT_GEMINI", "version-spawns-child", 1);
  ::setenv("FAKE_AGENT_PIDFILE", pidfile.c_str(), 1);
  auto started = std::chrono::steady_clock::now();
  auto run = run_with_timeout(fake("gemini"), {"--version"}, {.time_limit = 8000ms});
  auto took = std::chrono::steady_clock::now() - started;
  ::unsetenv("FAKE_AGENT_VARIANT_GEMINI");
  ::unsetenv("FAKE_AGENT_PIDFILE");

  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), "no answer within 8s");
  EXPECT_GE(took, 8000ms);
  pid_t child = 0;
  std::ifstream(pidfile) >> child;
  ASSERT_GT(child, 0) << "the fake did not fork its child";
  // The grandchild held the pipes open and was in the probe's group: it is gone as well.
  EXPECT_TRUE(eventually([&] { return !process_alive(child); }, 5s)) << "child " << child << " survived";
}

TEST(ProbeRunner, DefaultLimitIsTenSeconds) {
  EXPECT_EQ(probe_timeout_text(ProbeLimits{}.time_limit), "no answer within 10s");
}

TEST(ProbeRunner, OutputHeldOpenByAChildCountsAsNotDelivered) {
  // The program ends at once; its background child keeps both streams open far longer than the
  // waits after the end, and is still running when the probe answers.
  auto pidfile = std::filesystem::path(::testing::TempDir()) / fmt::format("probe_holder_{}", ::getpid());
  std::filesystem::remove(pidfile);
  auto started = std::chrono::steady_clock::now();
  auto run = run_sh(fmt::format("echo gone; sleep 30 & echo $! > '{}'; exit 0", pidfile.string()), {.time_limit = 500ms});
  auto took = std::chrono::steady_clock::now() - started;
  pid_t holder = 0;
  std::ifstream(pidfile) >> holder;
  std::filesystem::remove(pidfile);
  ASSERT_GT(holder, 0);
  const bool held_on = process_alive(holder);
  ::kill(holder, SIGKILL);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->status, "exit code: 0");
  EXPECT_EQ(run->stdout_text, "");
  EXPECT_TRUE(held_on) << "the probe waited for the streams to close";
  EXPECT_GE(took, 1400ms);  // 1 s for standard output, then 0.5 s for standard error
}

}  // namespace
}  // namespace zuvo::agents
