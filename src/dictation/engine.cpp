#include "dictation/engine.hpp"

#include <algorithm>
#include <cmath>

#include "dictation/dictation_log.hpp"
#include "platform/named_thread.hpp"

namespace zuvo::dictation {

namespace {

std::string no_key_message() {
  return std::string("Dictation needs a Groq API key (free at ") + kSttKeyConsole +
         "): \u201CVoice: Set Groq API Key\u201D";
}

constexpr const char* kMicNotOpenMessage =
    "The microphone did not open: check the system's sound settings, or pick another one with \u201CVoice: Select "
    "Microphone\u201D";

}  // namespace

std::shared_ptr<DictationEngine> DictationEngine::create(EngineParts parts) {
  if (!parts.clock) parts.clock = std::make_shared<SteadyEngineClock>();
  if (!parts.transcriber) parts.transcriber = transcribe_clip;
  return std::shared_ptr<DictationEngine>(new DictationEngine(std::move(parts)));
}

void DictationEngine::set_host(std::shared_ptr<DictationHost> host) { host_.set(std::move(host)); }

void DictationEngine::set_release_listener(std::function<void()> listener) {
  release_listener_.set(std::move(listener));
}

DictationStart DictationEngine::begin(DictationTrigger trigger) {
  auto host = host_.get();
  if (!host) return DictationStart::Failed;
  std::uint64_t number = 0;
  {
    std::lock_guard lock(state_mutex_);
    if (take_) return DictationStart::AlreadyListening;
    DictationSettings settings = (*host)->settings();
    if (!settings.api_key) {
      if (trigger == DictationTrigger::Hotkey && (*host)->other_program_running()) {
        return DictationStart::LeftToOtherProgram;
      }
      number = ++take_counter_;
      (*host)->emit_event({.take = number,
                           .phase = DictationPhase::Failed,
                           .trigger = trigger,
                           .reason = DictationReason::NoKey,
                           .message = no_key_message()});
      return DictationStart::Failed;
    }
    number = ++take_counter_;
    parts_.microphone->open(settings.microphone);
    if (settings.duck_audio && parts_.ducker) parts_.ducker->duck(kDuckFactor);
    take_ = Take{std::move(settings), number, trigger};
    listening_ = true;
  }
  (*host)->emit_event({.take = number, .phase = DictationPhase::Listening, .trigger = trigger});
  auto started = platform::start_named_thread("zuvo-dictation-level",
                                              [self = shared_from_this(), number] { self->watch_open(number); });
  if (!started) {
    // Without its level thread a take would have no open check and no length cap: refuse it.
    if (auto ended = end_take(number)) {
      discard(std::move(ended->samples));
      (*host)->emit_event({.take = number,
                           .phase = DictationPhase::Failed,
                           .trigger = trigger,
                           .reason = DictationReason::Microphone,
                           .message = "Dictation could not start listening: " + started.error().detail()});
    }
    return DictationStart::Failed;
  }
  return DictationStart::Listening;
}

std::optional<DictationEngine::EndedTake> DictationEngine::end_take(std::uint64_t number) {
  std::lock_guard lock(state_mutex_);
  if (!take_ || take_->number != number) return std::nullopt;
  Take taken = std::move(*take_);
  take_.reset();
  listening_ = false;
  restore_others();
  auto samples = parts_.microphone->stop();
  if (auto listener = release_listener_.get()) (*listener)();
  return EndedTake{std::move(taken), std::move(samples)};
}

void DictationEngine::restore_others() {
  if (parts_.ducker) parts_.ducker->restore();
}

void DictationEngine::discard(std::future<std::optional<CapturedAudio>> samples) {
  auto held = std::make_shared<std::future<std::optional<CapturedAudio>>>(std::move(samples));
  auto log = parts_.log;
  // The take's audio never leaves the process: the samples are waited for and dropped.
  (void)platform::start_named_thread("zuvo-dictation-stop", [held, log] {
    (void)finish_take_audio(std::move(*held), *log);
  });
}

bool DictationEngine::finish() {
  std::uint64_t number = 0;
  {
    std::lock_guard lock(state_mutex_);
    if (!take_) return false;
    number = take_->number;
  }
  auto ended = end_take(number);
  if (!ended) return false;
  auto host = host_.get();
  if (!host) return false;
  auto& take = ended->take;
  auto& samples = ended->samples;
  {
    std::lock_guard lock(working_mutex_);
    working_takes_.insert(number);
    ++working_count_;
  }
  DictationTrigger trigger = take.trigger;
  (*host)->emit_event({.take = number, .phase = DictationPhase::Working, .trigger = trigger});
  auto job = std::make_shared<std::pair<Take, std::future<std::optional<CapturedAudio>>>>(std::move(take),
                                                                                          std::move(samples));
  auto started = platform::start_named_thread("zuvo-dictation-take", [self = shared_from_this(), job] {
    self->transcribe(std::move(job->first), std::move(job->second));
  });
  if (!started) {
    std::lock_guard lock(working_mutex_);
    working_takes_.erase(number);
    --working_count_;
  }
  return true;
}

bool DictationEngine::abort() {
  auto host = host_.get();
  if (!host) return false;
  std::optional<std::uint64_t> listening_number;
  {
    std::lock_guard lock(state_mutex_);
    if (take_) listening_number = take_->number;
  }
  if (listening_number) {
    auto ended = end_take(*listening_number);
    if (!ended) return false;
    discard(std::move(ended->samples));
    (*host)->emit_event({.take = ended->take.number, .phase = DictationPhase::Cancelled, .trigger = ended->take.trigger});
    return true;
  }
  if (working_count_.load() == 0) return false;
  std::uint64_t newest = take_counter_.load();
  {
    std::lock_guard lock(working_mutex_);
    // The nine newest numbers; only those still in transcription can be reported later, so only
    // they are kept.
    std::uint64_t oldest = newest > 8 ? newest - 8 : 1;
    for (auto number : working_takes_) {
      if (number >= oldest && number <= newest) cancelled_takes_.insert(number);
    }
  }
  (*host)->emit_event({.take = newest, .phase = DictationPhase::Cancelled, .trigger = DictationTrigger::Button});
  return true;
}

bool DictationEngine::toggle_finishes() { return listening_.load() && finish(); }

void DictationEngine::chord(bool down) {
  if (down) {
    parts_.log->write("chord: pressed");
    auto start = begin(DictationTrigger::Hotkey);
    if (start != DictationStart::Listening) {
      parts_.log->write("chord: no take (" + std::string(start_variant(start)) + ")");
    }
    return;
  }
  parts_.log->write("chord: let go");
  bool hotkey_take = false;
  {
    std::lock_guard lock(state_mutex_);
    hotkey_take = take_ && take_->trigger == DictationTrigger::Hotkey;
  }
  // A take begun by the button is not ended by letting the chord go.
  if (hotkey_take) (void)finish();
}

void DictationEngine::shut_down() {
  (void)abort();
  if (parts_.ducker) (void)parts_.ducker->restore_and_wait(kExitRestoreWait);
}

void DictationEngine::warm_corrections(std::uint64_t number) {
  std::optional<Corrections> corrections;
  {
    std::lock_guard lock(state_mutex_);
    if (take_ && take_->number == number) corrections = take_->settings.corrections;
  }
  if (corrections) (void)corrections_.compiled(*corrections);
}

void DictationEngine::watch_open(std::uint64_t number) {
  auto host = host_.get();
  if (!host) return;
  // The dictionary is compiled while the user speaks, not when the transcript is cleaned up.
  warm_corrections(number);
  EngineClock& clock = *parts_.clock;
  auto start = clock.now();
  bool open_checked = false;
  float smoothed = 0.0F;
  for (;;) {
    std::optional<DictationTrigger> trigger;
    {
      std::lock_guard lock(state_mutex_);
      if (take_ && take_->number == number) trigger = take_->trigger;
    }
    if (!trigger) break;
    auto elapsed = clock.now() - start;
    if (!open_checked && elapsed > kOpenCheckAfter) {
      if (parts_.microphone->is_open()) {
        open_checked = true;
      } else {
        parts_.log->write("mic: not open after 0.9 s, take dropped");
        if (auto ended = end_take(number)) {
          discard(std::move(ended->samples));
          (*host)->emit_event({.take = number,
                               .phase = DictationPhase::Failed,
                               .trigger = *trigger,
                               .reason = DictationReason::Microphone,
                               .message = kMicNotOpenMessage});
        }
        break;
      }
    }
    if (elapsed > kTakeLengthCap) {
      (void)finish();
      break;
    }
    float raw = parts_.microphone->level();
    float target = std::min(1.0F, std::pow(std::max(raw, 0.0F) * 4.0F, 0.8F));
    smoothed += (target - smoothed) * (target > smoothed ? 0.6F : 0.2F);
    (*host)->emit_level(number, smoothed);
    clock.sleep_for(kLevelTick);
  }
  (*host)->emit_level(number, 0.0F);
}

void DictationEngine::transcribe(Take take, std::future<std::optional<CapturedAudio>> samples) {
  TakeAudio audio = finish_take_audio(std::move(samples), *parts_.log);
  DictationEvent event = take_outcome({take.number, take.trigger, take.settings}, audio, parts_.transcriber,
                                      corrections_, *parts_.log, *parts_.clock);
  auto host = host_.get();
  std::lock_guard lock(working_mutex_);
  working_takes_.erase(take.number);
  --working_count_;
  if (cancelled_takes_.erase(take.number) == 0 && host) (*host)->emit_event(event);
}

}  // namespace zuvo::dictation
