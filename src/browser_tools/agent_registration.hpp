// Giving one agent launch the browser tools: whether it gets them, its bearer token, its
// registration, and the arguments that tell the agent program where the endpoint is (for Claude
// Code through a tool-server file without the token). The launchers call this before they start
// the program and bind the session number, or forget the registration, afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_tools/agent_control.hpp"
#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::browser_tools {

inline constexpr std::string_view kBrowserTokenVariable = "ZUVO_BROWSER_TOKEN";

// What a launcher needs of the application to register its launches.
struct AgentBrowserRegistrar {
  std::shared_ptr<AgentBrowserControl> control;
  db::SharedDatabase db;
  std::filesystem::path data_dir;
};

struct AgentBrowserLaunchRequest {
  std::string_view engine;  // the catalogue id
  std::string name;         // the agent's display name
  bool chat = false;        // a chat run rather than a terminal launch
  // The catalogue flags the installed program's help lacks, when its flag check has run.
  std::optional<std::vector<std::string>> missing_flags;
};

struct AgentBrowserLaunch {
  std::vector<std::string> args;
  std::string token;
};

// The arguments and token of a launch that gets the browser tools, after registering it; none when
// it gets none (no endpoint, the setting off, another engine, a Claude Code without the flags, the
// file not written).
std::optional<AgentBrowserLaunch> agent_browser_mcp_config(const AgentBrowserRegistrar& registrar,
                                                           const AgentBrowserLaunchRequest& request);

// The user setting browser.agentControl: off only for the JSON boolean false; a failed read is on.
bool agent_browser_control_enabled(db::Database& database);

std::string agent_browser_mcp_file_name(std::uint16_t port);
// Writes `<folder>/zuvoforge-browser-<port>.json` (mode 0600) unless it already holds these bytes.
Result<std::filesystem::path> agent_browser_mcp_entry(const std::filesystem::path& folder, std::uint16_t port);
// Claude Code's --mcp-config and --allowedTools arguments for the file at `path`.
std::vector<std::string> agent_browser_allowed_tools(const std::filesystem::path& path);

// Removes other instances' tool-server files in `folder` last written more than 48 hours ago.
void agent_browser_remove_stale_files(const std::filesystem::path& folder, std::uint16_t own_port);

// The environment change for the agent program: the token, or the variable removed.
std::pair<std::string, std::optional<std::string>> agent_browser_env(const std::optional<AgentBrowserLaunch>& launch);

}  // namespace zuvo::browser_tools
