// Starting a chat session: the trust gate, the shared launch preparation, the engine's arguments,
// a teammate's run row, the session number, the headless session itself, and one audit row. The
// chat view and the mission engine both start their agents here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "agents/chat_registry.hpp"
#include "agents/launch_context.hpp"
#include "agents/launch_plan.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

inline constexpr std::string_view kChatTrustText =
    "The chat view runs the agent without its own folder trust prompt, so it needs a folder you trust: trust "
    "this folder, or use the terminal view.";

struct ChatStartExtras {
  std::optional<std::string> title;  // the prepared title when none
  ChatSink sink;                     // the chat view's forwarder; none for the mission engine
  ChatObserver observer;             // the mission engine's line handler; none for the chat view
};

// Blocking. A refusal before the session number leaves nothing behind; a failure after it has
// used the number up, and closes the teammate's run as "failed to start".
Result<ChatSessionInfo> chat_session_start(const LaunchContext& launch, ChatRegistry& registry,
                                           const LaunchRequest& request, ChatStartExtras extras);

// The exit callback of a teammate's chat: ends run `run_id` with "exited"; a negative code is
// stored as none.
ChatExitCallback chat_exit_record(db::SharedDatabase database, std::int64_t run_id);

}  // namespace zuvo::agents
