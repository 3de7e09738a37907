// One event of a headless agent session, and one attachment of a user message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/chat_session_info.hpp"

namespace zuvo::agents {

struct ChatAttachment {
  std::string media_type;
  std::string data;  // base64
  std::optional<std::filesystem::path> saved_path;
  std::optional<std::string> name;  // a document's title
};

// The files the attachments were saved to, in their order.
std::vector<std::filesystem::path> saved_paths(const std::vector<ChatAttachment>& attachments);
// Removes the saved files of a message that did not go out; a file already gone is no error.
void remove_saved_files(const std::vector<std::filesystem::path>& files);

struct ChatEvent {
  struct Message {
    // One value for the replay, the observer and the sink alike: never changed once emitted.
    std::shared_ptr<const nlohmann::json> data;
  };
  struct Stderr {
    std::string text;
  };
  struct State {
    ChatState state;
  };
  struct Info {
    nlohmann::json info;
  };
  struct Exit {
    std::optional<std::int32_t> code;
    std::optional<std::string> stopped_by;  // see ChatSessionInfo::stopped_by
  };
  std::variant<Message, Stderr, State, Info, Exit> value;

  static ChatEvent message(nlohmann::json data) {
    // Made as a value that is not const, so the last holder may take it over (`message_value`).
    return {Message{std::make_shared<nlohmann::json>(std::move(data))}};
  }
  static ChatEvent stderr_line(std::string text) { return {Stderr{std::move(text)}}; }
  static ChatEvent state_change(ChatState state) { return {State{state}}; }
  static ChatEvent info_value(nlohmann::json info) { return {Info{std::move(info)}}; }
  static ChatEvent exit(std::optional<std::int32_t> code, std::optional<std::string> stopped_by = std::nullopt) {
    return {Exit{code, std::move(stopped_by)}};
  }

  bool is_message() const { return std::holds_alternative<Message>(value); }
};

// A message's value for one that holds the event to its end: moved out when nothing else holds it
// (not kept in a replay), copied otherwise.
nlohmann::json message_value(ChatEvent::Message&& message);

// {"event": <kind>, <field>: <value>}: the kind first, then the variant's one field.
nlohmann::ordered_json to_json(const ChatEvent& event);

// Compact JSON text (invalid UTF-8 in strings replaced), as every line to or from an agent is.
std::string compact_json(const nlohmann::json& value);

}  // namespace zuvo::agents
