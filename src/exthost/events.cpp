/*
 * Turns host events into JSON and passes them from the producing threads to one sending thread. A
 * mutex guards the queue and its closed flag, and a condition variable wakes the sender for new
 * events and for the close. Events queued before the close are still delivered, and an empty batch
 * is the sender's signal to stop.
 */
#include "exthost/events.hpp"

namespace zuvo::exthost {

nlohmann::json event_json(const ExtHostEvent& event) {
  switch (event.kind) {
    case ExtHostEvent::Kind::Message:
      return {{"event", "message"}, {"data", event.data}};
    case ExtHostEvent::Kind::Log:
      return {{"event", "log"}, {"data", event.data}};
    case ExtHostEvent::Kind::Exit:
      break;
  }
  return {{"event", "exit"}, {"code", event.code ? nlohmann::json(*event.code) : nlohmann::json(nullptr)}};
}

void EventQueue::push(ExtHostEvent event) {
  {
    std::lock_guard lock(mutex_);
    // An event that comes after the close is dropped.
    if (closed_) return;
    events_.push_back(std::move(event));
  }
  ready_.notify_one();
}

void EventQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::vector<ExtHostEvent> EventQueue::next_batch() {
  std::vector<ExtHostEvent> batch;
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return !events_.empty() || closed_; });
  if (events_.empty()) return batch;
  // The window opens once the first event is seen, not when the call is made, so a long idle wait
  // uses up none of it.
  auto deadline = std::chrono::steady_clock::now() + kBatchWindow;
  while (batch.size() < kBatchEvents) {
    if (events_.empty()) {
      // Past the deadline this returns at once: what is queued is taken, nothing is awaited.
      if (closed_ || !ready_.wait_until(lock, deadline, [&] { return !events_.empty() || closed_; })) break;
      if (events_.empty()) break;
    }
    batch.push_back(std::move(events_.front()));
    events_.pop_front();
  }
  return batch;
}

void send_event_batches(EventQueue& queue, const Channel& channel) {
  while (true) {
    auto batch = queue.next_batch();
    if (batch.empty()) return;
    auto message = nlohmann::json::array();
    for (const auto& event : batch) message.push_back(event_json(event));
    channel.send(message);
  }
}

}  // namespace zuvo::exthost
