#include "agents/chat_out.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/named_thread.hpp"

namespace zuvo::agents {

namespace {

struct ChatOutQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<ChatEvent> events;
  bool closed = false;    // the sink is gone
  bool receiver = true;   // false when no thread reads (it could not start)
};

// The sending end; the last copy of the sink closes the queue.
struct ChatOutSender {
  std::shared_ptr<ChatOutQueue> queue;
  explicit ChatOutSender(std::shared_ptr<ChatOutQueue> q) : queue(std::move(q)) {}
  ChatOutSender(const ChatOutSender&) = delete;
  ChatOutSender& operator=(const ChatOutSender&) = delete;
  ~ChatOutSender() {
    {
      std::lock_guard lock(queue->mutex);
      queue->closed = true;
    }
    queue->ready.notify_one();
  }
  void push(ChatEvent event) {
    {
      std::lock_guard lock(queue->mutex);
      if (!queue->receiver) return;
      queue->events.push_back(std::move(event));
    }
    queue->ready.notify_one();
  }
};

// The batch owns its events: an agent message the replay does not hold moves into the array; one it
// holds is copied once, here, off the session's reader.
nlohmann::json event_json(ChatEvent event) {
  if (auto* message = std::get_if<ChatEvent::Message>(&event.value)) {
    return {{"event", "message"}, {"data", message_value(std::move(*message))}};
  }
  return nlohmann::json(to_json(event));
}

void forward_loop(ChatOutQueue& queue, const ChatBatchSend& send) {
  std::vector<ChatEvent> batch;
  batch.reserve(kChatBatchEvents);
  for (;;) {
    {
      std::unique_lock lock(queue.mutex);
      queue.ready.wait(lock, [&] { return !queue.events.empty() || queue.closed; });
      if (queue.events.empty()) return;  // closed and drained
      auto deadline = std::chrono::steady_clock::now() + kChatBatchWindow;
      for (;;) {
        while (!queue.events.empty() && batch.size() < kChatBatchEvents) {
          batch.push_back(std::move(queue.events.front()));
          queue.events.pop_front();
        }
        if (batch.size() >= kChatBatchEvents || queue.closed) break;
        if (!queue.ready.wait_until(lock, deadline, [&] { return !queue.events.empty() || queue.closed; })) break;
      }
    }
    nlohmann::json array = nlohmann::json::array();
    for (auto& event : batch) array.push_back(event_json(std::move(event)));
    batch.clear();
    try {
      send(array);
    } catch (...) {
      // A page that is gone refuses; the next batch is tried all the same.
    }
  }
}

}  // namespace

ChatSink chat_out_spawn(ChatBatchSend send) {
  auto queue = std::make_shared<ChatOutQueue>();
  auto started = platform::start_named_thread("zuvo-chat-out", [queue, send = std::move(send)] {
    forward_loop(*queue, send);
  });
  if (!started) {
    std::lock_guard lock(queue->mutex);
    queue->receiver = false;
  }
  auto sender = std::make_shared<ChatOutSender>(queue);
  return [sender](ChatEvent event) { sender->push(std::move(event)); };
}

ChatSink chat_out_thread_spawn(Channel channel) {
  return chat_out_spawn([channel = std::move(channel)](const nlohmann::json& batch) { channel.send(batch); });
}

}  // namespace zuvo::agents
