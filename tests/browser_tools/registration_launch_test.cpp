// Terminal and chat launches of real (recording) agent programs with the browser tools running: the
// exact arguments and token each gets, and the registration ending with its terminal or chat.
#include <gtest/gtest.h>

#include "agents/agent_test_support.hpp"
#include "terminals/terminal_test_support.hpp"

namespace zuvo::browser_tools {
namespace {

using agents::testing::AgentWorld;

// Launches go through the application's own commands, and the agent programs record the arguments
// and browser token they received. Both tests walk a table of agents: start one, fetch its record
// by process id, compare arguments, then look the recorded token up in the tools' state to tie it
// to the engine and to the terminal or chat id. Only after that is the terminal or chat ended and
// the token expected to be unknown, so the registration has to be read before the ending step.
nlohmann::json launch_args(const std::string& agent) {
  return {{"agentId", agent}, {"cols", 100}, {"rows", 30}, {"resume", false}, {"onEvent", "__CHANNEL__:5"}};
}

// An open folder with the browser tools on port 40123, and a token the launches must not inherit.
struct ToolsWorld : AgentWorld {
  // Set before the constructor body runs and held as long as the world, so this value is in the
  // environment during the launches and can be told apart from a newly issued token.
  zuvo::testing::ScopedEnvVar inherited{"ZUVO_BROWSER_TOKEN", "inherited"};
  ToolsWorld() {
    app.open({workspace});
    state().agent_browser->port.set(40123);
  }
  // The port is part of the file name, so this literal and the one given to port.set must change
  // together.
  std::string claude_file() { return (state().data_dir / "mcp" / "zuvoforge-browser-40123.json").string(); }
};

TEST(AgentBrowserLaunch, TerminalLaunchesGetTheToolsUntilTheirTerminalEnds) {
  ToolsWorld world;
  auto& state = world.state();
  const auto file = world.claude_file();
  struct Case {
    const char* agent;
    // An empty list would not mean the same as none: it would still demand a token and a
    // registration.
    std::optional<std::vector<std::string>> browser_args;  // none: no browser tools
  };
  const Case cases[] = {
      {"codex", std::vector<std::string>{"--config=mcp_servers.zuvoforge.url=http://127.0.0.1:40123/mcp",
                                         "--config=mcp_servers.zuvoforge.bearer_token_env_var=ZUVO_BROWSER_TOKEN"}},
      {"claude", std::vector<std::string>{"--mcp-config=" + file,
                                          "--allowedTools=mcp__zuvoforge__browser_snapshot,mcp__zuvoforge__browser_wait,"
                                          "mcp__zuvoforge__browser_screenshot,mcp__zuvoforge__browser_console"}},
      {"aider", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agent);
    auto answer = world.app.run("agent_launch", launch_args(c.agent));
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    auto id = answer.value["id"].get<std::uint32_t>();
    auto record = world.record_of(answer.value["pid"].get<std::uint32_t>());
    ASSERT_TRUE(record);
    // With no tools the variable has to be gone, not merely different, and there is no
    // registration to look up, so the case ends here.
    if (!c.browser_args) {
      EXPECT_FALSE(record->browser_token) << "the inherited token is removed";
      EXPECT_TRUE(std::ranges::none_of(record->args, [](const std::string& arg) { return arg.find("zuvoforge") != std::string::npos; }));
      continue;
    }
    ASSERT_TRUE(record->browser_token);
    // Without this check, a launch that simply passed the parent's variable on would satisfy the
    // line above.
    EXPECT_NE(*record->browser_token, "inherited");
    // Counting to exactly one catches an argument added twice; other arguments and their order are
    // left open.
    for (const auto& arg : *c.browser_args) EXPECT_EQ(std::ranges::count(record->args, arg), 1) << arg;
    // The lookup uses the token read from the agent's own record, which shows that the value
    // handed over is the one registered.
    auto registration = state.agent_browser->registration(*record->browser_token);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->engine, c.agent);
    EXPECT_EQ(registration->session, id);

    ASSERT_TRUE(terminals::terminal_write_bytes(*state.terminals, id, "\n"));
    // Polled rather than checked once, since the registration need not be gone by the time the
    // write returns.
    EXPECT_TRUE(terminals::testing::eventually([&] { return !state.agent_browser->token_known(*record->browser_token); }))
        << "the registration ends with its terminal";
  }
}

// A chat starts Claude Code at once and Codex for each turn; both get the chat's arguments (Codex's
// tools approved up front, since no one answers its approval prompt) and a token bound to the chat.
TEST(AgentBrowserLaunch, ChatLaunchesGetTheToolsUntilTheChatIsRemoved) {
  ToolsWorld world;
  ASSERT_TRUE(world.app.run("workspace_trust_set", {{"trusted", true}}).ok);
  auto& state = world.state();
  const auto file = world.claude_file();
  struct Case {
    const char* agent;
    std::vector<std::string> browser_args;
  };
  // Codex has one argument more here than in a terminal, the approval mode; Claude Code's two are
  // the same in both.
  const Case cases[] = {
      {"claude", {"--mcp-config=" + file,
                  "--allowedTools=mcp__zuvoforge__browser_snapshot,mcp__zuvoforge__browser_wait,"
                  "mcp__zuvoforge__browser_screenshot,mcp__zuvoforge__browser_console"}},
      {"codex", {"--config=mcp_servers.zuvoforge.url=http://127.0.0.1:40123/mcp",
                 "--config=mcp_servers.zuvoforge.bearer_token_env_var=ZUVO_BROWSER_TOKEN",
                 "--config=mcp_servers.zuvoforge.default_tools_approval_mode=approve"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agent);
    auto answer = world.app.run("agent_chat_start", {{"agentId", c.agent}, {"resume", false}, {"onEvent", "__CHANNEL__:9"}});
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    const auto id = answer.value["id"].get<std::uint32_t>();
    // A null pid means no process runs yet, as with Codex before its first turn, so a message is
    // sent to make one start.
    if (answer.value["pid"].is_null()) {
      ASSERT_TRUE(world.app.run("agent_chat_send", {{"id", id}, {"text", "hello"}}).ok);
    }
    std::optional<std::uint32_t> pid;
    // The poll passes over other chats and a pid that is still null, and keeps the number it finds
    // for the record lookup below.
    ASSERT_TRUE(terminals::testing::eventually([&] {
      auto info = world.app.run("agent_chat_list", nlohmann::json::object());
      for (const auto& chat : info.value) {
        if (chat["id"] == id && chat["pid"].is_number()) pid = chat["pid"].get<std::uint32_t>();
      }
      return pid.has_value();
    })) << "the chat's agent process started";
    auto record = world.record_of(*pid);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->browser_token);
    EXPECT_NE(*record->browser_token, "inherited");
    for (const auto& arg : c.browser_args) EXPECT_EQ(std::ranges::count(record->args, arg), 1) << arg;
    auto registration = state.agent_browser->registration(*record->browser_token);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->engine, c.agent);
    EXPECT_EQ(registration->session, id);

    ASSERT_TRUE(world.app.run("agent_chat_remove", {{"id", id}}).ok);
    // Checked once, without polling: the token must already be unknown when the remove command
    // returns.
    EXPECT_FALSE(state.agent_browser->token_known(*record->browser_token)) << "the registration ends with its chat";
  }
}

}  // namespace
}  // namespace zuvo::browser_tools
