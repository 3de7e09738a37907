// Utterances announced to the pages through the application handle, held weakly.
#pragma once

#include <memory>

#include "runtime/app_handle.hpp"
#include "voice/voice_hub.hpp"

namespace zuvo::voice {

class AppVoiceSink final : public VoiceSink {
 public:
  explicit AppVoiceSink(std::weak_ptr<App> app) : app_(std::move(app)) {}
  bool emit_voice_utterance(const nlohmann::ordered_json& utterance) override;

 private:
  std::weak_ptr<App> app_;
};

}  // namespace zuvo::voice
