// The dictation engine: one per process. It turns begin and finish requests (button or chord)
// into numbered takes, watches each listening take on a level thread (level meter, a microphone
// that never opens, the length cap), hands ended takes to a transcription thread each, and reports
// every change through the host.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "common/set_once.hpp"
#include "dictation/corrections.hpp"
#include "dictation/events.hpp"
#include "dictation/ports.hpp"
#include "dictation/settings.hpp"
#include "dictation/take_outcome.hpp"

namespace zuvo::dictation {

class DictationLog;

inline constexpr float kDuckFactor = 0.2F;
inline constexpr auto kOpenCheckAfter = std::chrono::milliseconds(900);
inline constexpr auto kTakeLengthCap = std::chrono::seconds(300);
inline constexpr auto kLevelTick = std::chrono::milliseconds(33);
// At exit the engine waits this long for other programs' volume to come back.
inline constexpr auto kExitRestoreWait = std::chrono::milliseconds(500);

struct EngineParts {
  std::shared_ptr<Microphone> microphone;
  // None: other programs' audio is left as it is.
  std::shared_ptr<Ducker> ducker;
  std::shared_ptr<DictationLog> log;
  std::shared_ptr<EngineClock> clock;
  Transcriber transcriber;
};

class DictationEngine : public std::enable_shared_from_this<DictationEngine> {
 public:
  static std::shared_ptr<DictationEngine> create(EngineParts parts);

  // The host is set once; until then begin answers Failed and finish and abort false.
  void set_host(std::shared_ptr<DictationHost> host);
  // Told whenever the listening take is taken out, so the chord stops holding it.
  void set_release_listener(std::function<void()> listener);

  DictationStart begin(DictationTrigger trigger);
  bool finish();
  bool abort();
  // True when a listening take was finished ("stopped"); the caller begins one otherwise.
  bool toggle_finishes();
  // The chord went down (a hotkey take begins) or up (a take the chord began is finished).
  void chord(bool down);

  bool listening() const { return listening_.load(); }
  std::uint64_t working_count() const { return working_count_.load(); }
  std::uint64_t take_counter() const { return take_counter_.load(); }
  DictationLog& log() { return *parts_.log; }
  // The dictionary as takes compile it: each take compiles its dictionary when it starts listening.
  const CorrectionsCache& corrections() const { return corrections_; }

  // At exit: cancels the take and waits at most 0.5 s for other programs' volume.
  void shut_down();

 private:
  struct Take {
    DictationSettings settings;
    std::uint64_t number = 0;
    DictationTrigger trigger = DictationTrigger::Button;
  };

  explicit DictationEngine(EngineParts parts) : parts_(std::move(parts)) {}

  struct EndedTake {
    Take take;
    std::future<std::optional<CapturedAudio>> samples;
  };

  // Ends take `number` if it is still the current one, queueing its Restore and Stop under the
  // same lock that begin holds to queue an Open: another thread's next take cannot slip between.
  std::optional<EndedTake> end_take(std::uint64_t number);
  // Waits for an ended take's samples on a thread of its own and drops them.
  void discard(std::future<std::optional<CapturedAudio>> samples);
  // Compiles take `number`'s dictionary unless the take is already over.
  void warm_corrections(std::uint64_t number);
  void watch_open(std::uint64_t number);
  void transcribe(Take take, std::future<std::optional<CapturedAudio>> samples);
  void restore_others();

  EngineParts parts_;
  SetOnce<std::shared_ptr<DictationHost>> host_;
  SetOnce<std::function<void()>> release_listener_;

  std::mutex state_mutex_;
  std::optional<Take> take_;
  std::atomic<std::uint64_t> take_counter_{0};
  std::atomic<std::uint64_t> working_count_{0};
  std::atomic<bool> listening_{false};

  // Takes in transcription and those among them whose result is to be dropped; held alone.
  std::mutex working_mutex_;
  std::set<std::uint64_t> working_takes_;
  std::set<std::uint64_t> cancelled_takes_;

  // The dictionary compiled for the last take, reused while it stays the same; warmed by each
  // take's level thread, used by its transcription thread.
  CorrectionsCache corrections_;
};

}  // namespace zuvo::dictation
