// One event of a headless agent session, and one attachment of a user message.
#pragma once

#include <cstdint>
#include <filesystem>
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
    nlohmann::json data;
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

  static ChatEvent message(nlohmann::json data) { return {Message{std::move(data)}}; }
  static ChatEvent stderr_line(std::string text) { return {Stderr{std::move(text)}}; }
  static ChatEvent state_change(ChatState state) { return {State{state}}; }
  static ChatEvent info_value(nlohmann::json info) { return {Info{std::move(info)}}; }
  static ChatEvent exit(std::optional<std::int32_t> code, std::optional<std::string> stopped_by = std::nullopt) {
    return {Exit{code, std::move(stopped_by)}};
  }

  bool is_message() const { return std::holds_alternative<Message>(value); }
};

// {"event": <kind>, <field>: <value>}: the kind first, then the variant's one field.
nlohmann::ordered_json to_json(const ChatEvent& event);

// Compact JSON text (invalid UTF-8 in strings replaced), as every line to or from an agent is.
std::string compact_json(const nlohmann::json& value);

}  // namespace zuvo::agents
