// The mission engine's host in the running application: chat sessions through the chat view's start
// path, events through the application handle.
#pragma once

#include <memory>

#include "runtime/app_handle.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo {

// Shares the state's lifetime; the application handle is held weakly, for events only. Made once,
// for the engine's start.
vantor::MissionHostPtr make_app_mission_host(const std::shared_ptr<App>& app);

}  // namespace zuvo
