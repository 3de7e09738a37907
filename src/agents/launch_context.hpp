// What a launch reads and writes besides its request: the database, the data folder, the open
// workspace, the last detection, the hooks receiver's port and the terminal registry with its
// session counter. The references outlive the launch (they are the running program's own).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "agents/detect_info.hpp"
#include "db/sqlite.hpp"
#include "terminals/registry.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::browser_tools {
class AgentBrowserControl;
}

namespace zuvo::agents {

struct LaunchContext {
  db::SharedDatabase db;
  std::filesystem::path data_dir;
  const workspace::WorkspaceState& workspace;
  AgentsCache& agents_cache;
  // None while the hooks receiver is not serving.
  std::optional<std::uint16_t> hooks_port;
  std::shared_ptr<terminals::TerminalRegistry> terminals;
  std::atomic<std::uint32_t>& last_session_id;
  // Registrations for the browser tools; none where a launch gets no browser tools.
  std::shared_ptr<browser_tools::AgentBrowserControl> agent_browser;
};

}  // namespace zuvo::agents
