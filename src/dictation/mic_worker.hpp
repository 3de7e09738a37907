// The microphone's worker thread "zuvo-dictation-mic": serves Open and Stop in the order they
// were asked, owns the capture stream of the take, and hands the take's mono samples over at Stop.
// With a test recording (ZUVO_DICTATION_WAV) every take yields that file's audio instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "dictation/ports.hpp"

namespace zuvo::dictation {

class DictationLog;

// Where captured blocks go: the take's samples and the latest block peak.
struct TakeBuffer {
  std::mutex mutex;
  std::vector<float> samples;
  std::atomic<float> level{0.0F};
};

// One open capture stream; closing it (destruction) waits until no block reaches the buffer.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  virtual std::uint32_t sample_rate() const = 0;
};

// Opens a capture stream on the named input (none: the default), writing its own "mic: opened"
// line; the error text goes into the "did NOT open" line.
using CaptureOpener = std::function<std::expected<std::unique_ptr<CaptureStream>, std::string>(
    const std::optional<std::string>& device, const std::shared_ptr<TakeBuffer>& buffer)>;

class MicWorker final : public Microphone {
 public:
  MicWorker(CaptureOpener opener, std::optional<std::filesystem::path> test_recording,
            std::shared_ptr<DictationLog> log);
  ~MicWorker() override;
  MicWorker(const MicWorker&) = delete;
  MicWorker& operator=(const MicWorker&) = delete;

  void open(std::optional<std::string> device) override;
  std::future<std::optional<CapturedAudio>> stop() override;
  float level() const override { return buffer_->level.load(); }
  bool is_open() const override { return open_.load(); }

 private:
  struct Open {
    std::optional<std::string> device;
  };
  struct Stop {
    std::promise<std::optional<CapturedAudio>> reply;
  };
  using Command = std::variant<Open, Stop>;

  void run();
  void handle(Open& command);
  void handle(Stop& command);
  void open_test_recording();
  void end_playback();

  CaptureOpener opener_;
  std::optional<std::filesystem::path> test_recording_;
  std::shared_ptr<DictationLog> log_;
  std::shared_ptr<TakeBuffer> buffer_ = std::make_shared<TakeBuffer>();
  std::atomic<bool> open_{false};

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Command> queue_;
  bool closing_ = false;

  // Owned by the worker thread alone.
  std::unique_ptr<CaptureStream> stream_;
  std::uint32_t sample_rate_ = 16000;
  std::shared_ptr<std::atomic<bool>> playing_;
  std::thread playback_;

  std::thread thread_;
};

}  // namespace zuvo::dictation
