#include "agents/stream_message.hpp"

#include "common/command_error.hpp"

namespace zuvo::agents {

std::string agent_line_refusal(JsonRefusal refusal, std::string_view line) {
  if (refusal == JsonRefusal::TooDeep) {
    return "protocol error: the agent wrote a message nested more than " + std::to_string(kJsonDepthMax) +
           " levels deep; it was left out\n";
  }
  return std::string(line) + "\n";
}

// Each message's type is compared with several names: as views, a name of another length is told
// apart without reading it.
using namespace std::string_view_literals;

namespace {

using nlohmann::json;

const std::string* text_at(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// The state a message asks for, if any, and whether it asks only while no permission request is
// open: the open requests are looked at only when that could change the outcome.
struct AskedState {
  std::optional<ChatState> state;
  bool only_when_none_open = false;
};

AskedState asked_state(const json& message, const std::string* type) {
  if (!type) return {};
  if (*type == "system"sv) {
    const auto* subtype = text_at(message, "subtype");
    const auto* state = text_at(message, "state");
    if (!subtype || *subtype != "session_state_changed" || !state) return {};
    if (*state == "requires_action"sv) return {ChatState::NeedsAnswer};
    if (*state == "idle"sv) return {ChatState::Idle, true};
    if (*state == "running"sv) return {ChatState::Working, true};
    return {};
  }
  if (*type == "control_request"sv) {
    const auto subtype = message.value(json::json_pointer("/request/subtype"), json());
    if (subtype.is_string() && subtype.get_ref<const std::string&>() == "can_use_tool"sv) return {ChatState::NeedsAnswer};
    return {};
  }
  if (*type == "result"sv) return {ChatState::Idle, true};
  if (*type == "assistant"sv || *type == "stream_event"sv) return {ChatState::Working, true};
  return {};
}

}  // namespace

HandleOutcome stream_json_handle(SessionShared& shared, json message, std::string_view init_request_id,
                                 std::string_view line, std::optional<std::uint64_t> output_ms) {
  HandleOutcome outcome;
  const std::string* type = text_at(message, "type");
  bool kept = true;
  bool cancel = false;
  std::optional<ChatState> next;
  bool settled = false;  // `next` is the state already
  std::optional<json> info_copy;
  {
    std::lock_guard info_lock(shared.info_mutex);
    auto& info = shared.info;
    info.last_output_ms = output_ms ? *output_ms : static_cast<std::uint64_t>(now_ms());

    if (type && *type == "control_response"sv) {
      const json* response = message.contains("response") ? &message["response"] : nullptr;
      const std::string* answered = response ? text_at(*response, "request_id") : nullptr;
      outcome.init_answer = answered && !init_request_id.empty() && *answered == init_request_id;
    }
    if (type) {
      if (*type == "system"sv) {
        const auto* subtype = text_at(message, "subtype");
        const auto* session_id = text_at(message, "session_id");
        if (subtype && *subtype == "init"sv && session_id && !session_id->empty()) info.conversation_id = *session_id;
        if (subtype && *subtype == "commands_changed"sv) kept = false;
      } else if (*type == "stream_event"sv) {
        kept = false;
      } else if (*type == "control_request"sv) {
        const auto subtype = message.value(json::json_pointer("/request/subtype"), json());
        const auto* request_id = text_at(message, "request_id");
        if (subtype.is_string() && subtype.get_ref<const std::string&>() == "can_use_tool"sv && request_id &&
            message.contains("request")) {
          std::lock_guard pending_lock(shared.pending_mutex);
          shared.pending[*request_id] = message["request"];
        }
      } else if (*type == "control_response"sv) {
        kept = false;
        if (outcome.init_answer) {
          const json& response = message["response"];
          const auto* subtype = text_at(response, "subtype");
          if (subtype && *subtype == "error"sv) {
            const auto* error = text_at(response, "error");
            outcome.init_error = error ? *error : compact_json(response);
            info.info.reset();
          } else {
            auto payload = response.find("response");
            info.info = payload != response.end() ? std::optional<json>(*payload) : std::nullopt;
          }
        }
      } else if (*type == "control_cancel_request"sv) {
        if (const auto* request_id = text_at(message, "request_id")) {
          std::lock_guard pending_lock(shared.pending_mutex);
          shared.pending.erase(*request_id);
        }
        cancel = true;
      }
    }

    if (outcome.init_answer) {
      if (info.state == ChatState::Starting) next = info.last_input_ms ? ChatState::Working : ChatState::Idle;
      if (info.info) info_copy = *info.info;
    } else {
      auto asked = asked_state(message, type);
      next = asked.state;
      // Most messages ask for the state the session is in: nothing to change or announce, whatever
      // is open, so the open requests are not looked at.
      if (next && *next != info.state && asked.only_when_none_open) {
        std::lock_guard pending_lock(shared.pending_mutex);
        if (!shared.pending.empty()) next.reset();
      }
    }
    if (next && *next == info.state) settled = true;
  }
  if (info_copy) {
    stream_emit(shared, ChatEvent::info_value(std::move(*info_copy)), false);
    outcome.info_emitted = true;
  }
  bool none_left = false;
  if (cancel) {
    std::lock_guard lock(shared.pending_mutex);
    none_left = shared.pending.empty();
  }
  if (type && *type == "conversation_reset"sv) drop_replayed_messages(shared);
  stream_emit(shared, ChatEvent::message(std::move(message)), kept, line);
  if (next) {
    if (!settled) stream_set_state(shared, *next);
  } else if (none_left) {
    stream_set_state(shared, ChatState::Working);
  }
  return outcome;
}

json stream_user_content(std::string_view text, const std::vector<ChatAttachment>& attachments) {
  json blocks = json::array();
  for (const auto& attachment : attachments) {
    if (attachment.media_type != "application/pdf") continue;
    json block{{"type", "document"},
               {"source", {{"type", "base64"}, {"media_type", "application/pdf"}, {"data", attachment.data}}}};
    if (attachment.name) block["title"] = *attachment.name;
    blocks.push_back(std::move(block));
  }
  for (const auto& attachment : attachments) {
    if (attachment.media_type == "application/pdf") continue;
    blocks.push_back({{"type", "image"},
                      {"source", {{"type", "base64"}, {"media_type", attachment.media_type}, {"data", attachment.data}}}});
  }
  blocks.push_back({{"type", "text"}, {"text", std::string(text)}});
  return blocks;
}

json stream_user_message(std::string_view text, const std::vector<ChatAttachment>& attachments,
                         const std::optional<std::string>& session_id) {
  return {{"type", "user"},
          {"message", {{"role", "user"}, {"content", stream_user_content(text, attachments)}}},
          {"parent_tool_use_id", nullptr},
          {"session_id", session_id.value_or("")}};
}

std::string stream_user_line(std::string_view text, const std::vector<ChatAttachment>& attachments,
                             const std::optional<std::string>& session_id) {
  return compact_json(stream_user_message(text, attachments, session_id)) + "\n";
}

}  // namespace zuvo::agents
