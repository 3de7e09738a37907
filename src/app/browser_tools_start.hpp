// The setup step of the browser tools: the endpoint, its port for the launches, and the removal of
// other instances' stale tool-server files.
#pragma once

#include "state/app_state.hpp"
#include "browser_tools/agent_call.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo {

// Starts the endpoint with `driver` carrying out the tools. Without a driver, or when the endpoint
// cannot listen, no launch gets browser tools; the program runs on.
void browser_tools_start(const AppPtr& app, AppState& state, browser_tools::PageDriver driver);

}  // namespace zuvo
