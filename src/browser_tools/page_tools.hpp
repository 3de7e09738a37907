// The tools of the page driver, one function each, and what they share. `run_browser_tool`
// dispatches to them by name.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "browser_tools/agent_call.hpp"

namespace zuvo::browser_tools {

ToolResult tool_navigate(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_go(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_snapshot(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_console(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_wait(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_screenshot(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_click(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_hover(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_type(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_select(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_press_key(AgentBrowserCall& call, const nlohmann::json& arguments);
ToolResult tool_scroll(AgentBrowserCall& call, const nlohmann::json& arguments);

// A pane the front end grants for an address: the id, and whether it was made for the request.
struct PaneGrant {
  std::string pane;
  bool created = false;
};
// Asks the window for a pane (the control's answer limit, 20 s), records it for the agent and
// waits for its page (60 s).
std::expected<PaneGrant, std::string> request_pane(AgentBrowserCall& call, const std::string& address);

}  // namespace zuvo::browser_tools
