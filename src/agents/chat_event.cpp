#include "agents/chat_event.hpp"

#include <atomic>

namespace zuvo::agents {

std::vector<std::filesystem::path> saved_paths(const std::vector<ChatAttachment>& attachments) {
  std::vector<std::filesystem::path> paths;
  for (const auto& attachment : attachments) {
    if (attachment.saved_path) paths.push_back(*attachment.saved_path);
  }
  return paths;
}

void remove_saved_files(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

nlohmann::json message_value(ChatEvent::Message&& message) {
  auto held = std::move(message.data);
  if (!held) return nullptr;
  // The only holder: no other thread can reach the value any more. It was made as a value that is
  // not const (ChatEvent::message), so taking it over is sound.
  if (held.use_count() == 1) {
    // Pairs with the release of the last other holder's drop, whose reads then come before this move.
    std::atomic_thread_fence(std::memory_order_acquire);
    return std::move(const_cast<nlohmann::json&>(*held));
  }
  return *held;
}

nlohmann::ordered_json to_json(const ChatEvent& event) {
  nlohmann::ordered_json out;
  std::visit(
      [&out](const auto& variant) {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, ChatEvent::Message>) {
          out["event"] = "message";
          out["data"] = nlohmann::ordered_json(*variant.data);
        } else if constexpr (std::is_same_v<T, ChatEvent::Stderr>) {
          out["event"] = "stderr";
          out["text"] = variant.text;
        } else if constexpr (std::is_same_v<T, ChatEvent::State>) {
          out["event"] = "state";
          out["state"] = chat_state_name(variant.state);
        } else if constexpr (std::is_same_v<T, ChatEvent::Info>) {
          out["event"] = "info";
          out["info"] = nlohmann::ordered_json(variant.info);
        } else {
          out["event"] = "exit";
          out["code"] = variant.code ? nlohmann::ordered_json(*variant.code) : nlohmann::ordered_json(nullptr);
          if (variant.stopped_by) out["stoppedBy"] = *variant.stopped_by;
        }
      },
      event.value);
  return out;
}

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zuvo::agents
