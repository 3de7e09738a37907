// How an ended take turns out: its audio waited for, sent to speech to text, the transcript
// cleaned, each step logged, and the event the user sees.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "dictation/events.hpp"
#include "dictation/settings.hpp"
#include "dictation/stt_request.hpp"
#include "dictation/take_audio.hpp"

namespace zuvo::dictation {

class CorrectionsCache;
class DictationLog;
class EngineClock;

inline constexpr auto kTakeAudioWait = std::chrono::seconds(6);

using Transcriber = std::function<std::expected<std::string, SttError>(std::string_view wav, const DictationSettings&)>;

// Waits at most 6 s for the microphone's answer (NoAudio when it does not come or the worker is
// gone) and prepares the clip.
TakeAudio finish_take_audio(std::future<std::optional<CapturedAudio>> samples, DictationLog& log);

struct EndedTake {
  std::uint64_t number = 0;
  DictationTrigger trigger = DictationTrigger::Button;
  const DictationSettings& settings;
};

// The done or failed event of an ended take, with the "stt: " line when a request was made.
DictationEvent take_outcome(const EndedTake& take, const TakeAudio& audio, const Transcriber& transcriber,
                            CorrectionsCache& corrections, DictationLog& log, EngineClock& clock);

}  // namespace zuvo::dictation
