// Voice commands from other programs, between the receiver and the front end: each offered
// utterance gets an id, is announced to the pages, and waits at most 2.5 s for their decision.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::voice {

inline constexpr auto kReplyWait = std::chrono::milliseconds(2500);

struct VoiceReply {
  bool handled = false;
  std::optional<std::string> said;
};

// {"id":…,"text":…,"source":…|null}, keys in that order.
nlohmann::ordered_json utterance_json(std::uint64_t id, std::string_view text, const std::optional<std::string>& source);
// {"handled":…} with "said" (cut to 120 characters) after it when there is one.
std::string answer_body(const VoiceReply& reply);

// Announces an utterance to the pages; false when nothing could be told.
class VoiceSink {
 public:
  virtual ~VoiceSink() = default;
  virtual bool emit_voice_utterance(const nlohmann::ordered_json& utterance) = 0;
};

class VoiceHub {
 public:
  // The token is the launch's bearer token for the receiver.
  explicit VoiceHub(std::string token) : token_(std::move(token)) {}

  const std::string& token() const { return token_; }

  // Blocks for at most 2.5 s after the announcement; a blank text is refused at once.
  VoiceReply offer(VoiceSink& sink, std::string_view text, std::optional<std::string> source,
                   std::chrono::milliseconds wait = kReplyWait);
  // Hands the decision to the waiting request; false when none waits for `id`.
  bool reply(std::uint64_t id, VoiceReply decision);

 private:
  std::string token_;
  std::atomic<std::uint64_t> next_id_{1};
  std::mutex pending_mutex_;
  std::map<std::uint64_t, std::promise<VoiceReply>> pending_;
};

}  // namespace zuvo::voice
