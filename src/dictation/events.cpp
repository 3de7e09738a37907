/*
 * Turns the enums of a take into fixed words and builds the JSON for its events and levels. The
 * name functions return views of string literals, so a result stays valid for the whole run.
 * DictationEvent::to_json draws on them for phase, trigger and reason, so changing a word here
 * changes the payload too.
 */
#include "dictation/events.hpp"

#include <cmath>

namespace zuvo::dictation {

std::string_view trigger_name(DictationTrigger trigger) {
  return trigger == DictationTrigger::Hotkey ? "hotkey" : "button";
}

std::string_view phase_name(DictationPhase phase) {
  switch (phase) {
    case DictationPhase::Listening: return "listening";
    case DictationPhase::Working: return "working";
    case DictationPhase::Done: return "done";
    case DictationPhase::Failed: return "failed";
    case DictationPhase::Cancelled: return "cancelled";
  }
  // A value outside the enumerators, such as one made by a cast, reads as a failure instead of
  // running off the end.
  return "failed";
}

std::string_view reason_name(DictationReason reason) {
  switch (reason) {
    case DictationReason::NoKey: return "noKey";
    case DictationReason::Microphone: return "microphone";
    case DictationReason::NothingHeard: return "nothingHeard";
    case DictationReason::Service: return "service";
  }
  return "service";
}

std::string_view start_answer(DictationStart start) {
  switch (start) {
    case DictationStart::Listening: return "listening";
    case DictationStart::AlreadyListening: return "alreadyListening";
    case DictationStart::LeftToOtherProgram: return "leftToOtherProgram";
    case DictationStart::Failed: return "failed";
  }
  return "failed";
}

std::string_view start_variant(DictationStart start) {
  switch (start) {
    case DictationStart::Listening: return "Listening";
    case DictationStart::AlreadyListening: return "AlreadyListening";
    case DictationStart::LeftToOtherProgram: return "LeftToOtherProgram";
    case DictationStart::Failed: return "Failed";
  }
  return "Failed";
}

nlohmann::ordered_json DictationEvent::to_json() const {
  nlohmann::ordered_json json;
  json["take"] = take;
  json["phase"] = phase_name(phase);
  json["trigger"] = trigger_name(trigger);
  // Presence decides, not content: an engaged but empty text is still written, as an empty string.
  if (text) json["text"] = *text;
  if (reason) json["reason"] = reason_name(*reason);
  if (message) json["message"] = *message;
  return json;
}

nlohmann::json level_payload(std::uint64_t take, float level) {
  // The JSON number is a double: 0.1F merely widened would print as 0.10000000149011612, while
  // scaled to 1000ths and rounded to 100 it gives 0.1.
  double value = static_cast<double>(level);
  if (!std::isfinite(value)) return nlohmann::json::array({take, nullptr});
  // std::round rounds halves away from zero.
  return nlohmann::json::array({take, std::round(value * 1000.0) / 1000.0});
}

}  // namespace zuvo::dictation
