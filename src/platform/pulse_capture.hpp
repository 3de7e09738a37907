// A capture stream from one source of the sound server, in 32-bit float at the source's own rate
// and channels. Blocks and a failure of the stream are handed to callbacks on the sound server's
// thread; destroying the capture waits until neither runs any more.
#pragma once

#include <pulse/stream.h>

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/pulse_sources.hpp"

namespace zuvo::platform {

class PulseConnection;

// The text a stream failure carries when its source went away.
inline constexpr const char* kSourceGoneText =
    "The requested device is no longer available. For example, it has been unplugged.";

struct CaptureCallbacks {
  // Interleaved frames of `channels` samples each.
  std::function<void(std::span<const float> samples, unsigned channels)> on_block;
  // Once, when the stream fails (its source unplugged, the server gone).
  std::function<void(const std::string& error)> on_error;
};

class PulseCapture {
 public:
  // Connects to the server, opens a record stream on `source` and waits until it runs.
  static std::expected<std::unique_ptr<PulseCapture>, std::string> open(const AudioSource& source,
                                                                         CaptureCallbacks callbacks);
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  std::uint32_t sample_rate() const { return sample_rate_; }
  unsigned channels() const { return channels_; }

 private:
  PulseCapture() = default;
  static void on_state(pa_stream* stream, void* self);
  static void on_read(pa_stream* stream, std::size_t bytes, void* self);

  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  CaptureCallbacks callbacks_;
  std::uint32_t sample_rate_ = 0;
  unsigned channels_ = 1;
  std::mutex state_mutex_;
  std::condition_variable state_changed_;
  pa_stream_state_t state_ = PA_STREAM_UNCONNECTED;
  // Touched on the server's thread only: the failure is told once.
  bool failure_told_ = false;
};

}  // namespace zuvo::platform
