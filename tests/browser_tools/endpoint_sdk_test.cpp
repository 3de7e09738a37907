// The protocol's own SDK client, as the agent programs use it, against the endpoint with the real
// gate and page driver: it connects, lists the twelve tools and gets a tool's refusal as a result.
#include <gtest/gtest.h>

#include <cstdio>

#include "browser_tools/control_test_support.hpp"
#include "browser_tools/endpoint.hpp"
#include "browser_tools/page_driver.hpp"
#include "browser_tools/tool_gate.hpp"
#include "tools/tools_test_support.hpp"

namespace zuvo::browser_tools {
namespace {

// The command's standard output, or none when it could not run.
std::optional<std::string> output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (auto got = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, got);
  return out;
}

TEST(BrowserEndpointSdk, ClientListsTheToolsAndReadsARefusal) {
  REQUIRE_MCP_PEERS();
  testing::BrowserToolsFixture f;
  const std::string token = "6f1c2d3e00004000800000000000abcd";
  f.add_agent(token, "Claude Code");
  auto host = std::make_shared<AgentBrowserHost>(f.app, BrowserToolsContext{nullptr, f.state.agent_browser, nullptr, f.state.db},
                                                 run_browser_tool);
  auto endpoint = BrowserEndpoint::start(host).value();
  auto command = "cd '" + testing::mcp_fixtures().string() + "' && ZUVO_BROWSER_TOKEN=" + token +
                 " node browser_client.mjs http://127.0.0.1:" + std::to_string(endpoint->port()) + "/mcp";
  auto out = output_of(command);
  ASSERT_TRUE(out);
  auto seen = nlohmann::json::parse(*out, nullptr, false);
  ASSERT_FALSE(seen.is_discarded()) << *out;
  EXPECT_EQ(seen["server"]["name"], "zuvoforge");
  EXPECT_EQ(seen["tools"].dump(),
            R"(["browser_navigate","browser_go","browser_snapshot","browser_click","browser_type","browser_select",)"
            R"("browser_press_key","browser_hover","browser_scroll","browser_wait","browser_screenshot","browser_console"])");
  EXPECT_EQ(seen["console"]["isError"], true);
  ASSERT_EQ(seen["console"]["content"].size(), 1u);
  EXPECT_TRUE(seen["console"]["content"][0]["text"].get<std::string>().starts_with("No page is open")) << seen.dump();
  auto rows = f.audit_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].detail, "Claude Code: console (refused: No page is open for you yet: open one with browser_navigate.)");
}

}  // namespace
}  // namespace zuvo::browser_tools
