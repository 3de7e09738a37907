// The words a take is reported in: its trigger, phase, failure reason, the "dictation" event's
// payload and the answer of beginning a take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::dictation {

enum class DictationTrigger : std::uint8_t { Hotkey, Button };
enum class DictationPhase : std::uint8_t { Listening, Working, Done, Failed, Cancelled };
enum class DictationReason : std::uint8_t { NoKey, Microphone, NothingHeard, Service };
enum class DictationStart : std::uint8_t { Listening, AlreadyListening, LeftToOtherProgram, Failed };

std::string_view trigger_name(DictationTrigger trigger);
std::string_view phase_name(DictationPhase phase);
std::string_view reason_name(DictationReason reason);
// "listening", "alreadyListening", ... as commands answer it.
std::string_view start_answer(DictationStart start);
// "Listening", "AlreadyListening", ... as log lines write it.
std::string_view start_variant(DictationStart start);

struct DictationEvent {
  std::uint64_t take = 0;
  DictationPhase phase = DictationPhase::Listening;
  DictationTrigger trigger = DictationTrigger::Button;
  std::optional<std::string> text;
  std::optional<DictationReason> reason;
  std::optional<std::string> message;

  bool operator==(const DictationEvent&) const = default;
  // Keys in the order take, phase, trigger, text, reason, message; absent ones left out.
  nlohmann::ordered_json to_json() const;
};

// The "dictation-level" payload [take, level]: the level rounded to three decimals in double,
// halves away from zero; a level that is not finite is null.
nlohmann::json level_payload(std::uint64_t take, float level);

}  // namespace zuvo::dictation
