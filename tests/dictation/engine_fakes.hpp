// Stand-ins for the dictation engine's microphone, ducking, host and clock, all writing into one
// journal so a test can read the order in which the engine asked for things.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dictation/engine.hpp"

namespace zuvo::dictation::fakes {

class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Session k (counted by opens) captures 8000 + k samples of 0.6, so a clip tells which session it
// came from.
class FakeMicrophone final : public Microphone {
 public:
  explicit FakeMicrophone(Journal& journal, bool opens = true) : journal_(journal), opens_(opens) {}
  void open(std::optional<std::string> device) override {
    std::lock_guard lock(mutex_);
    ++session_;
    journal_.add("open " + device.value_or("default"));
    open_ = opens_;
  }
  std::future<std::optional<CapturedAudio>> stop() override {
    std::lock_guard lock(mutex_);
    journal_.add("stop");
    std::promise<std::optional<CapturedAudio>> promise;
    if (open_) promise.set_value(CapturedAudio{std::vector<float>(8000 + session_, 0.6F), 16000});
    else promise.set_value(std::nullopt);
    open_ = false;
    return promise.get_future();
  }
  float level() const override { return 0.3F; }
  bool is_open() const override { return open_.load(); }

 private:
  Journal& journal_;
  bool opens_;
  std::mutex mutex_;
  int session_ = 0;
  std::atomic<bool> open_{false};
};

class FakeDucker final : public Ducker {
 public:
  explicit FakeDucker(Journal& journal) : journal_(journal) {}
  void duck(float factor) override { journal_.add("duck " + std::to_string(factor).substr(0, 3)); }
  void restore() override { journal_.add("restore"); }
  bool restore_and_wait(std::chrono::milliseconds) override {
    journal_.add("restore and wait");
    return true;
  }

 private:
  Journal& journal_;
};

class FakeHost final : public DictationHost {
 public:
  DictationSettings settings() override {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void emit_event(const DictationEvent& event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  void emit_level(std::uint64_t take, float level) override {
    std::lock_guard lock(mutex_);
    levels_.emplace_back(take, level);
  }
  bool other_program_running() override { return other_program_running_; }

  void set_settings(DictationSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
  }
  std::vector<DictationEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::pair<std::uint64_t, float>> levels() const {
    std::lock_guard lock(mutex_);
    return levels_;
  }
  // Waits (at most 10 s) until `count` events have come.
  bool wait_for_events(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
  }

  std::atomic<bool> other_program_running_{false};

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  DictationSettings settings_;
  std::vector<DictationEvent> events_;
  std::vector<std::pair<std::uint64_t, float>> levels_;
};

// Each requested sleep moves this clock on by its whole length while the thread sleeps a tenth of
// a millisecond, so a 300 s take passes in about a second.
class FastClock final : public EngineClock {
 public:
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(virtual_ns_.load()));
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    virtual_ns_ += std::chrono::nanoseconds(duration).count();
  }

 private:
  std::atomic<std::int64_t> virtual_ns_{1'000'000'000};
};

// Waits at most 10 s for `condition`.
inline bool eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace zuvo::dictation::fakes
