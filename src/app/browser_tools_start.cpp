/*
 * Wraps the page driver in a host, starts the endpoint on it and publishes the port in the state
 * once the start has succeeded.
 */
#include "app/browser_tools_start.hpp"

#include <iostream>

#include "browser_tools/agent_registration.hpp"
#include "browser_tools/endpoint.hpp"
#include "browser_tools/tool_gate.hpp"

namespace zuvo {

void browser_tools_start(const AppPtr& app, AppState& state, browser_tools::PageDriver driver) {
  if (!driver) return;
  auto host = std::make_shared<browser_tools::AgentBrowserHost>(
      app, browser_tools::BrowserToolsContext{nullptr, state.agent_browser, state.browser, state.db}, std::move(driver));
  auto endpoint = browser_tools::BrowserEndpoint::start(std::move(host));
  if (!endpoint) {
    std::cerr << "the browser tools for agents did not start: " << endpoint.error() << '\n';
    return;
  }
  // Read before the endpoint is moved into the state, after which the local handle must not be
  // used.
  auto port = (*endpoint)->port();
  state.browser_endpoint = std::move(*endpoint);
  state.browser_tools_port.set(port);
  state.agent_browser->port.set(port);
  // Needs this run's port, so it comes last.
  browser_tools::agent_browser_remove_stale_files(state.data_dir / "mcp", port);
}

}  // namespace zuvo
