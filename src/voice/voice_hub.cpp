#include "voice/voice_hub.hpp"

#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::voice {

nlohmann::ordered_json utterance_json(std::uint64_t id, std::string_view text,
                                      const std::optional<std::string>& source) {
  nlohmann::ordered_json json;
  json["id"] = id;
  json["text"] = text;
  json["source"] = source ? nlohmann::ordered_json(*source) : nlohmann::ordered_json(nullptr);
  return json;
}

std::string answer_body(const VoiceReply& reply) {
  nlohmann::ordered_json json;
  json["handled"] = reply.handled;
  if (reply.said) json["said"] = first_chars(*reply.said, 120);
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

VoiceReply VoiceHub::offer(VoiceSink& sink, std::string_view text, std::optional<std::string> source,
                           std::chrono::milliseconds wait) {
  std::string trimmed = trimmed_text(text);
  if (trimmed.empty()) return {};
  std::uint64_t id = next_id_.fetch_add(1);
  std::future<VoiceReply> decision;
  {
    std::lock_guard lock(pending_mutex_);
    std::promise<VoiceReply> promise;
    decision = promise.get_future();
    pending_[id] = std::move(promise);
  }
  if (sink.emit_voice_utterance(utterance_json(id, trimmed, source))) (void)decision.wait_for(wait);
  {
    std::lock_guard lock(pending_mutex_);
    // Still waiting: no decision came, and a later voice_reply finds nothing.
    if (pending_.erase(id) != 0) return {};
  }
  // voice_reply took the entry out and put its decision in under the lock.
  return decision.get();
}

bool VoiceHub::reply(std::uint64_t id, VoiceReply decision) {
  // Put in under the lock, so the waiting request either sees it or has already removed its entry.
  std::lock_guard lock(pending_mutex_);
  auto entry = pending_.find(id);
  if (entry == pending_.end()) return false;
  entry->second.set_value(std::move(decision));
  pending_.erase(entry);
  return true;
}

}  // namespace zuvo::voice
