// What one agent's browser-tool call carries from the gate to the page driver, and what the driver
// gives back. The gate (tool_gate) builds the call from the agent's registration; the page driver
// (run_browser_tool) acts on it; both meet only through these types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/sqlite.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo::browser {
class BrowserPanes;
}

namespace zuvo::browser_tools {

class AgentBrowserControl;

// The slices of the application a tool call reaches, built by the commands layer from AppState.
struct BrowserToolsContext {
  AppPtr app;                                     // events ("agent-browser") and settings reads
  std::shared_ptr<AgentBrowserControl> control;   // registrations, pending pane asks, call locks
  std::shared_ptr<browser::BrowserPanes> panes;   // the Browser panes the driver acts on
  db::SharedDatabase db;                          // audit rows and the settings store
};

// The context of one tool call; only the page driver changes it, and only `pane`.
struct AgentBrowserCall {
  BrowserToolsContext context;
  std::string token;
  std::string name;    // the agent's display name
  std::string engine;  // "claude" or "codex"
  std::optional<std::string> pane;
  std::optional<std::uint32_t> session;
};

// A finished tool: its content items ({"text","type"} or {"data","mimeType","type"}), or the error
// text the agent reads.
using ToolItems = std::vector<nlohmann::json>;
using ToolResult = std::variant<ToolItems, std::string>;

// The page driver's entry, injected into the gate so that tests can run the gate without a page.
using PageDriver = std::function<ToolResult(AgentBrowserCall& call, std::string_view tool,
                                            const nlohmann::json& arguments)>;

}  // namespace zuvo::browser_tools
