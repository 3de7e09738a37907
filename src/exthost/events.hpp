// The extension host's events on their way to the front end: the host's threads push message, log
// and exit events into one queue; one events thread sends them on the start's channel as JSON
// arrays of at most 256, gathering for at most 4 ms after the first of a batch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/channel.hpp"

namespace zuvo::exthost {

inline constexpr std::size_t kBatchEvents = 256;
inline constexpr auto kBatchWindow = std::chrono::milliseconds(4);

struct ExtHostEvent {
  enum class Kind { Message, Log, Exit };
  Kind kind = Kind::Log;
  std::string data;                // a message's text or a log line
  std::optional<std::int32_t> code;  // an exit's code, none when it is not known

  static ExtHostEvent message(std::string text) { return {Kind::Message, std::move(text), std::nullopt}; }
  static ExtHostEvent log(std::string line) { return {Kind::Log, std::move(line), std::nullopt}; }
  static ExtHostEvent exit(std::optional<std::int32_t> code) { return {Kind::Exit, {}, code}; }
};

// {event: "message"|"log", data} or {event: "exit", code}.
nlohmann::json event_json(const ExtHostEvent& event);

// Unbounded, many producers and one consumer; closed when the last emitter goes.
class EventQueue {
 public:
  void push(ExtHostEvent event);
  void close();
  // The next batch in queue order: waits for its first event, then takes what comes within the
  // window, up to kBatchEvents. Empty once the queue is closed and drained.
  std::vector<ExtHostEvent> next_batch();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ExtHostEvent> events_;
  bool closed_ = false;
};

// A share of the queue's sending side; the queue closes when the last share is released.
class ExtHostEmitter {
 public:
  explicit ExtHostEmitter(std::shared_ptr<EventQueue> queue) : queue_(std::move(queue)) {}
  ~ExtHostEmitter() { queue_->close(); }
  ExtHostEmitter(const ExtHostEmitter&) = delete;
  ExtHostEmitter& operator=(const ExtHostEmitter&) = delete;
  void emit(ExtHostEvent event) const { queue_->push(std::move(event)); }

 private:
  std::shared_ptr<EventQueue> queue_;
};

// The events thread's body: sends every batch on `channel` until the queue is closed and drained.
// A page that has gone loses its batches; the queue is drained all the same.
void send_event_batches(EventQueue& queue, const Channel& channel);

}  // namespace zuvo::exthost
