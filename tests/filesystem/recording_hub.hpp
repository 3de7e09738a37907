// An event hub that records broadcast events so tests can wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/event_hub.hpp"

namespace zuvo::testing {

// The mutex guards the event list, since events may be emitted on one thread while a test waits on
// another. Events pile up until take() removes them, so a later wait() also sees the older ones.
class RecordingHub : public EventHub {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(std::string(event), payload);
    }
    changed_.notify_all();
  }
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view) override {}

  // The payloads of `event` once `done` holds for them, or what arrived before the time-out.
  template <typename Done>
  std::vector<nlohmann::json> wait(std::string_view event, Done done,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    std::vector<nlohmann::json> found;
    // The predicate runs with the lock held and refills `found` each time, so after a time-out the
    // caller still gets the last list checked.
    changed_.wait_for(lock, timeout, [&] {
      found = payloads(event);
      return done(found);
    });
    return found;
  }
  // Takes no lock: wait() and take() call it while holding the mutex, which cannot be locked twice
  // by one thread.
  std::vector<nlohmann::json> payloads(std::string_view event) const {
    std::vector<nlohmann::json> out;
    for (const auto& [name, payload] : events_) {
      if (name == event) out.push_back(payload);
    }
    return out;
  }
  // Copy and removal share one lock, so an event emitted in between cannot be erased unseen.
  std::vector<nlohmann::json> take(std::string_view event) {
    std::lock_guard lock(mutex_);
    auto out = payloads(event);
    std::erase_if(events_, [&](const auto& entry) { return entry.first == event; });
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

}  // namespace zuvo::testing
