/*
 * Carries an ended take from the microphone's future to the event shown to the user.
 * finish_take_audio yields the audio or a reason, and take_outcome maps each result to one event,
 * calling the transcriber only when there is a clip.
 */
#include "dictation/take_outcome.hpp"

#include <fmt/format.h>

#include "common/utf8.hpp"
#include "dictation/clean_up.hpp"
#include "dictation/dictation_log.hpp"
#include "dictation/ports.hpp"

namespace zuvo::dictation {

TakeAudio finish_take_audio(std::future<std::optional<CapturedAudio>> samples, DictationLog& log) {
  // Waiting on a future without shared state is undefined, so valid() is asked first.
  if (!samples.valid() || samples.wait_for(kTakeAudioWait) != std::future_status::ready) return NoAudio{};
  try {
    return prepare_take_audio(samples.get(), log);
  } catch (const std::future_error&) {
    return NoAudio{};  // the microphone's worker went away without answering
  }
}

DictationEvent take_outcome(const EndedTake& take, const TakeAudio& audio, const Transcriber& transcriber,
                            CorrectionsCache& corrections, DictationLog& log, EngineClock& clock) {
  // The event starts as Failed; only the last step, with text in hand, makes it Done.
  DictationEvent event{.take = take.number, .phase = DictationPhase::Failed, .trigger = take.trigger};
  auto fail = [&](DictationReason reason, std::string message) {
    event.reason = reason;
    event.message = std::move(message);
    return event;
  };
  if (std::holds_alternative<NoAudio>(audio)) return fail(DictationReason::Microphone, "The microphone did not answer");
  const auto* clip = std::get_if<Clip>(&audio);
  // TooShort and Silent both end here.
  if (!clip) return fail(DictationReason::NothingHeard, "Nothing was heard");

  auto started = clock.now();
  auto transcript = transcriber(clip->wav, take.settings);
  // The time spans the whole transcriber call, including any retry inside it.
  double seconds = std::chrono::duration<double>(clock.now() - started).count();
  if (!transcript) {
    log.write(fmt::format("stt: FAILED after {:.1f}s: {}", seconds, stt_error_debug(transcript.error())));
    return fail(DictationReason::Service, stt_failure_message(transcript.error()));
  }
  log.write(fmt::format("stt: ok in {:.1f}s, {} chars", seconds, code_points(*transcript).size()));
  std::string text =
      clean_dictated_text(*transcript, take.settings.clean_up(), *corrections.compiled(take.settings.corrections));
  // Clean-up can empty a transcript that had text, so the test comes after it.
  if (text.empty()) return fail(DictationReason::NothingHeard, "No words were recognized");
  event.phase = DictationPhase::Done;
  event.text = std::move(text);
  return event;
}

}  // namespace zuvo::dictation
