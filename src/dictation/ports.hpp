// What the dictation engine reaches outside itself: the application (host), the microphone, the
// ducking of other programs' audio and a clock, each an interface so tests can stand in for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "dictation/events.hpp"
#include "dictation/settings.hpp"
#include "dictation/take_audio.hpp"

namespace zuvo::dictation {

class DictationHost {
 public:
  virtual ~DictationHost() = default;
  virtual DictationSettings settings() = 0;
  // To the main window only; failures are ignored.
  virtual void emit_event(const DictationEvent& event) = 0;
  virtual void emit_level(std::uint64_t take, float level) = 0;
  virtual bool other_program_running() = 0;
};

// The microphone's worker: requests are queued in the order made and served one after another.
class Microphone {
 public:
  virtual ~Microphone() = default;
  // Opens the named input (none: the system's default) for a new take; success shows in is_open().
  virtual void open(std::optional<std::string> device) = 0;
  // Queues the end of the take now; the future gives its samples (none when nothing was captured)
  // and is broken when the worker is gone.
  virtual std::future<std::optional<CapturedAudio>> stop() = 0;
  // The latest raw peak, nominally 0..1.
  virtual float level() const = 0;
  virtual bool is_open() const = 0;
};

// Lowers other programs' audio while a take listens.
class Ducker {
 public:
  virtual ~Ducker() = default;
  virtual void duck(float factor) = 0;
  virtual void restore() = 0;
  // Restores and waits at most `limit` for the volumes to be back; false when they were not.
  virtual bool restore_and_wait(std::chrono::milliseconds limit) = 0;
};

class EngineClock {
 public:
  virtual ~EngineClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The monotonic clock and real sleeps.
class SteadyEngineClock final : public EngineClock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace zuvo::dictation
