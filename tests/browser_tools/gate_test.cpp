// The tool call entry with a fake page driver: its refusals and what they leave out, the per-agent
// call lock, the "Could not" action, and the audit rows.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "browser_tools/control_test_support.hpp"
#include "browser_tools/tool_gate.hpp"
#include "db/settings_store.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::BrowserToolsFixture;

void set_agent_control(BrowserToolsFixture& f, const json& value) {
  auto locked = f.state.db->lock();
  ASSERT_TRUE(settings_write(*locked, "user", "browser.agentControl", value));
}

PageDriver answering(std::string text) {
  return [text](AgentBrowserCall&, std::string_view, const json&) -> ToolResult {
    return ToolItems{json{{"text", text}, {"type", "text"}}};
  };
}

TEST(AgentBrowserGate, RefusesWithoutRowOrEvent) {
  struct Case {
    const char* what;
    std::optional<json> setting;
    std::string token;
    bool stopped;
    std::string_view text;
  };
  const Case cases[] = {
      {"setting off, even for an unknown token", json(false), "nobody", false, kControlOffText},
      {"unknown token", std::nullopt, "nobody", false, kUnknownAgentText},
      {"setting as the text false stays on", json("false"), "nobody", false, kUnknownAgentText},
      {"pane taken back", std::nullopt, "tok", true, kPaneTakenBackText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BrowserToolsFixture f;
    if (c.setting) set_agent_control(f, *c.setting);
    f.add_agent("tok", "Claude Code", "p1", 3);
    if (c.stopped) f.control.set_stopped("p1", true);
    bool ran = false;
    auto outcome = agent_browser_tool_call(f.context(),
                                           [&](AgentBrowserCall&, std::string_view, const json&) -> ToolResult {
                                             ran = true;
                                             return ToolItems{};
                                           },
                                           c.token, "browser_click", json{{"ref", "e1"}});
    EXPECT_FALSE(ran);
    EXPECT_TRUE(outcome.is_error);
    ASSERT_EQ(outcome.content.size(), 1u);
    EXPECT_EQ(outcome.content[0].dump(), json({{"text", c.text}, {"type", "text"}}).dump());
    EXPECT_TRUE(f.audit_rows().empty());
    EXPECT_TRUE(f.hub->take("agent-browser").empty());
  }
}

TEST(AgentBrowserGate, RunsAgainOnceThePaneIsGivenBack) {
  BrowserToolsFixture f;
  f.add_agent("tok", "Claude Code", "p1", 3);
  EXPECT_TRUE(agent_browser_stop(f.context(), "p1", true));
  EXPECT_TRUE(agent_browser_tool_call(f.context(), answering("ok"), "tok", "browser_snapshot", json::object()).is_error);
  EXPECT_TRUE(agent_browser_stop(f.context(), "p1", false));
  auto outcome = agent_browser_tool_call(f.context(), answering("ok"), "tok", "browser_snapshot", json::object());
  EXPECT_FALSE(outcome.is_error);
  EXPECT_EQ(outcome.content[0]["text"], "ok");
}

TEST(AgentBrowserGate, FailuresTellTheUserInThePaneAndAreAudited) {
  BrowserToolsFixture f;
  f.add_agent("with-pane", "Claude Code", "p1", 3);
  f.add_agent("no-pane", "Codex", std::nullopt, std::nullopt);
  PageDriver failing = [](AgentBrowserCall&, std::string_view, const json&) -> ToolResult {
    return std::string("The element is gone from the page. Take a new snapshot.");
  };
  auto outcome = agent_browser_tool_call(f.context(), failing, "with-pane", "browser_click", json{{"ref", "e4"}});
  EXPECT_TRUE(outcome.is_error);
  EXPECT_EQ(outcome.content[0]["text"], "The element is gone from the page. Take a new snapshot.");
  agent_browser_tool_call(f.context(), failing, "no-pane", "browser_click", json{{"ref", "e4"}});
  // The driver gives the agent a pane during the call: the event and the row name it.
  PageDriver navigating = [](AgentBrowserCall& call, std::string_view, const json&) -> ToolResult {
    call.pane = "p7";
    return std::string("The page did not load.");
  };
  agent_browser_tool_call(f.context(), navigating, "no-pane", "browser_navigate", json{{"url", "x.test"}});

  auto events = f.hub->take("agent-browser");
  ASSERT_EQ(events.size(), 2u) << "none for the agent without a pane";
  EXPECT_EQ(events[0].dump(),
            R"({"kind":"action","name":"Claude Code","pane":"p1","session":3,"text":"Could not: The element is gone from the page"})");
  EXPECT_EQ(events[1]["pane"], "p7");
  EXPECT_EQ(events[1]["text"], "Could not: The page did not load");
  auto rows = f.audit_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].actor, "user");
  EXPECT_EQ(rows[0].target, "p1");
  EXPECT_EQ(rows[0].detail,
            "Claude Code (session 3): click ref=e4 (refused: The element is gone from the page. Take a new snapshot.)");
  EXPECT_EQ(rows[1].target, std::nullopt);
  EXPECT_EQ(rows[1].detail, "Codex: click ref=e4 (refused: The element is gone from the page. Take a new snapshot.)");
  EXPECT_EQ(rows[2].target, "p7");
}

TEST(AgentBrowserGate, AuditDetailNamesWhatTheAgentActedOn) {
  struct Case {
    const char* tool;
    json arguments;
    std::optional<std::string> error;
    std::string detail;
  };
  const std::string long_text(250, 'w');
  const Case cases[] = {
      {"browser_click", {{"ref", "e12"}, {"element", "Send button"}}, std::nullopt, "A: click ref=e12 element=Send button"},
      {"browser_click", {{"element", long_text}}, std::nullopt, "A: click element=" + std::string(200, 'w')},
      {"browser_type", {{"ref", "e2"}, {"text", "héllo"}}, std::nullopt, "A: type ref=e2 5 characters"},
      {"browser_type", {{"text", std::string(300, 'x')}}, std::nullopt, "A: type 300 characters"},
      {"browser_type", {{"text", 12}}, std::nullopt, "A: type"},
      {"browser_navigate", {{"url", std::string(500, 'u')}}, std::nullopt, "A: navigate url=" + std::string(200, 'u')},
      {"browser_scroll", {{"direction", "down"}, {"screens", 2}, {"ref", 5}}, std::nullopt, "A: scroll direction=down"},
      {"browser_go", {{"key", "k"}, {"action", "back"}, {"url", "u"}}, std::nullopt, "A: go url=u action=back key=k"},
      {"browser_browser_wait", json::array({"x"}), std::nullopt, "A: wait"},
      {"browser_press_key", {{"key", "Enter"}}, std::string(170, 'e'), "A: press_key key=Enter (refused: " + std::string(160, 'e') + ")"},
  };
  for (const auto& c : cases) {
    AgentBrowserCall call{{}, "t", "A", "claude", std::nullopt, std::nullopt};
    EXPECT_EQ(agent_browser_audit_detail(call, c.tool, c.arguments, c.error), c.detail) << c.tool;
  }
}

// A driver that records how many calls run at once. Each call waits, at most `wait`, for a second
// one to run beside it: calls that may overlap meet however slow the machine is, and calls that
// must not are given the time to.
struct OverlapProbe {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  PageDriver driver(std::chrono::milliseconds wait) {
    return [this, wait](AgentBrowserCall&, std::string_view, const json&) -> ToolResult {
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      changed.notify_all();
      changed.wait_for(lock, wait, [this] { return most >= 2; });
      --running;
      return ToolItems{};
    };
  }
};

TEST(AgentBrowserGate, OneAgentsCallsRunOneAfterAnotherWhileTwoAgentsOverlap) {
  struct Case {
    const char* what;
    std::vector<std::string> tokens;
    std::chrono::milliseconds wait;
    int most;
  };
  const Case cases[] = {
      {"one agent", {"a", "a", "a"}, 150ms, 1},
      {"two agents", {"a", "b"}, 10s, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BrowserToolsFixture f;
    f.add_agent("a", "A");
    f.add_agent("b", "B");
    OverlapProbe probe;
    auto driver = probe.driver(c.wait);
    {
      std::vector<std::jthread> calls;
      for (const auto& token : c.tokens) {
        calls.emplace_back([&, token] { agent_browser_tool_call(f.context(), driver, token, "browser_wait", json::object()); });
      }
    }
    EXPECT_EQ(probe.most, c.most);
  }
}

TEST(AgentBrowserGate, AForgottenAgentIsUnknown) {
  BrowserToolsFixture f;
  f.add_agent("tok", "A", std::nullopt, 9);
  f.control.forget_session(9);
  auto outcome = agent_browser_tool_call(f.context(), answering("ok"), "tok", "browser_snapshot", json::object());
  EXPECT_EQ(outcome.content[0]["text"], kUnknownAgentText);
  EXPECT_FALSE(f.control.token_known("tok"));
}

}  // namespace
}  // namespace zuvo::browser_tools
