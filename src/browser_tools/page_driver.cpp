/*
 * Finds the asked tool by its exact name in a fixed table and runs its function with the call and
 * the JSON arguments. A name outside the table is answered with a plain sentence.
 */
#include "browser_tools/page_driver.hpp"

#include <array>
#include <utility>

#include "browser_tools/page_tools.hpp"

namespace zuvo::browser_tools {
namespace {

using Tool = ToolResult (*)(AgentBrowserCall&, const nlohmann::json&);

// The size is written out, so a new tool needs it raised too; a spare slot would hold a null
// function.
constexpr std::array<std::pair<std::string_view, Tool>, 12> kTools{{
    {"browser_navigate", tool_navigate},
    {"browser_go", tool_go},
    {"browser_snapshot", tool_snapshot},
    {"browser_console", tool_console},
    {"browser_wait", tool_wait},
    {"browser_screenshot", tool_screenshot},
    {"browser_click", tool_click},
    {"browser_hover", tool_hover},
    {"browser_type", tool_type},
    {"browser_select", tool_select},
    {"browser_press_key", tool_press_key},
    {"browser_scroll", tool_scroll},
}};

}  // namespace

ToolResult run_browser_tool(AgentBrowserCall& call, std::string_view tool, const nlohmann::json& arguments) {
  for (const auto& [name, run] : kTools) {
    if (name == tool) return run(call, arguments);
  }
  return "ZUVOFORGE has no tool " + std::string(tool) + ".";
}

}  // namespace zuvo::browser_tools
