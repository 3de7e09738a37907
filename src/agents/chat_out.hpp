// The forwarder between a chat session and the page that shows it: the session's sink only
// appends to an unbounded queue, and one thread per attachment sends what gathered as one JSON
// array of events per 16 ms or per 512 events.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include <nlohmann/json.hpp>

#include "agents/chat_registry.hpp"
#include "runtime/channel.hpp"

namespace zuvo::agents {

inline constexpr std::size_t kChatBatchEvents = 512;
inline constexpr auto kChatBatchWindow = std::chrono::milliseconds(16);

// Receives one batch (a JSON array of 1 to 512 events, oldest first).
using ChatBatchSend = std::function<void(const nlohmann::json&)>;

// Starts the thread "zuvo-chat-out" that hands batches to `send`, and returns the sink that feeds
// it. When the last copy of the sink goes, the thread sends what is queued and ends. A thread that
// cannot start is not reported: the sink then drops what it is given.
ChatSink chat_out_spawn(ChatBatchSend send);
// The same with a page's channel as the receiver.
ChatSink chat_out_thread_spawn(Channel channel);

}  // namespace zuvo::agents
