// The real agent programs, installed by scripts/setup into tests/peers/ (pinned in its lock), run
// offline in a private home: they must accept exactly what a session passes them, and Claude's
// stream-json output up to its first system/init must go through the session's handling.
#include <fstream>

#include <gtest/gtest.h>

#include "agents/chat_test_support.hpp"
#include "agents/codex_session.hpp"
#include "agents/probe_runner.hpp"
#include "test_paths.hpp"

namespace zuvo::agents {
namespace {

using namespace testing;

fs::path peer(const char* name) { return fs::path(ZUVO_SOURCE_DIR) / "tests/peers/node_modules/.bin" / name; }

struct RealAgents : ::testing::Test {
  zuvo::testing::TempFolder home;
  ScopedEnvVar home_var{"HOME", home.path().c_str()};
  ScopedEnvVar claude_dir{"CLAUDE_CONFIG_DIR", (home / ".claude").c_str()};
  ScopedEnvVar codex_home{"CODEX_HOME", (home / ".codex").c_str()};
  ScopedEnvVar key{"ANTHROPIC_API_KEY", nullptr};
  ScopedEnvVar openai_key{"OPENAI_API_KEY", nullptr};

  void SetUp() override {
    for (auto name : {"claude", "codex"}) {
      if (!fs::exists(peer(name))) GTEST_SKIP() << "tests/peers/ has no " << name << ": run scripts/setup";
    }
    fs::create_directories(home / ".codex");
  }
  std::string run(const char* name, std::vector<std::string> args) {
    auto output = run_with_timeout(peer(name), args, ProbeLimits{});
    EXPECT_TRUE(output) << (output ? "" : output.error());
    return output ? output->stdout_text + output->stderr_text : "";
  }
};

TEST_F(RealAgents, AnswerVersionAndHelp) {
  EXPECT_NE(run("claude", {"--version"}).find("Claude Code"), std::string::npos);
  EXPECT_NE(run("codex", {"--version"}).find("codex"), std::string::npos);
  auto help = run("claude", {"--help"});
  for (auto option : {"--print", "--output-format", "--input-format", "--verbose", "--replay-user-messages",
                      "--include-partial-messages", "--permission-prompt-tool"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

TEST_F(RealAgents, CodexExecListsEveryOptionATurnUses) {
  CodexExecOptions options;
  options.model = "m";
  options.effort = "high";
  options.sandbox = "read-only";
  auto args = codex_turn_args("T", {"/i.png"}, options);
  for (const auto& help : {run("codex", {"exec", "--help"}), run("codex", {"exec", "resume", "--help"})}) {
    for (const auto& arg : args) {
      if (!arg.starts_with("--")) continue;
      auto name = arg.substr(0, arg.find('='));
      EXPECT_NE(help.find(name), std::string::npos) << name << " in\n" << help;
    }
  }
}

TEST_F(RealAgents, ClaudeReachesSystemInitThroughTheSession) {
  ChatWorld world;
  auto launch = world.claude_spec();
  launch.program = peer("claude");
  launch.first_task = "hello";
  EventLog events;
  auto started = stream_session_spawn(world.registry, 1, std::move(launch), events.sink());
  ASSERT_TRUE(started) << started.error().message();
  ASSERT_TRUE(events.wait_for(R"("subtype":"init")", std::chrono::seconds(120))) << ::testing::PrintToString(events.lines());
  auto info = world.info(1);
  ASSERT_TRUE(info.conversation_id);
  EXPECT_EQ(info.conversation_id->size(), 36u);
  // The keys the fake's system/init carries are there in the real one.
  for (const auto& line : events.lines()) {
    if (line.find(R"("subtype":"init")") == std::string::npos) continue;
    auto data = json::parse(line)["data"];
    for (auto key : {"session_id", "cwd", "tools", "model", "permissionMode", "apiKeySource", "slash_commands"}) {
      EXPECT_TRUE(data.contains(key)) << key;
    }
  }
  EXPECT_TRUE(events.wait_for(R"("event":"info")", std::chrono::seconds(5)));
}

}  // namespace
}  // namespace zuvo::agents
