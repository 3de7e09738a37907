#include "voice/app_voice_sink.hpp"

namespace zuvo::voice {

bool AppVoiceSink::emit_voice_utterance(const nlohmann::ordered_json& utterance) {
  auto app = app_.lock();
  if (!app || !app->event_hub()) return false;
  app->emit("voice-utterance", nlohmann::json::parse(utterance.dump()));
  return true;
}

}  // namespace zuvo::voice
