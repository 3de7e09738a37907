// The page driver: carries out one of the twelve browser tools of an agent on its Browser pane and
// writes what the agent reads back. It blocks the calling thread for the whole tool, waits
// included, and keeps nothing between calls; only `call.pane` may change (browser_navigate).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "browser_tools/agent_call.hpp"

namespace zuvo::browser_tools {

ToolResult run_browser_tool(AgentBrowserCall& call, std::string_view tool, const nlohmann::json& arguments);

}  // namespace zuvo::browser_tools
