#include "agents/codex_translate.hpp"

#include <algorithm>

#include "agents/chat_event.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::json;

json field_or(const json& value, std::string_view key, json fallback) {
  if (!value.is_object()) return fallback;
  auto found = value.find(key);
  return found != value.end() ? *found : fallback;
}

json system_message(const char* subtype, std::string_view key, std::string value) {
  return {{"type", "system"}, {"subtype", subtype}, {std::string(key), std::move(value)}};
}

json state_change(const char* state) { return system_message("session_state_changed", "state", state); }

json note(const char* tone, std::string text) {
  return {{"type", "system"}, {"subtype", "zuvo_note"}, {"tone", tone}, {"text", std::move(text)}};
}

json codex_assistant_message(const std::string& tool_id, json block) {
  return {{"type", "assistant"},
          {"message", {{"id", "codex-" + tool_id}, {"role", "assistant"}, {"content", json::array({std::move(block)})}}},
          {"parent_tool_use_id", nullptr}};
}

json codex_tool_result_message(const std::string& tool_id, std::string content, bool is_error, json details) {
  json block{{"type", "tool_result"}, {"tool_use_id", tool_id}, {"content", std::move(content)}, {"is_error", is_error}};
  return {{"type", "user"},
          {"message", {{"role", "user"}, {"content", json::array({std::move(block)})}}},
          {"parent_tool_use_id", nullptr},
          {"tool_use_result", std::move(details)}};
}

json codex_todo_items(const json& items) {
  json todos = json::array();
  if (!items.is_array()) return todos;
  for (const auto& item : items) {
    auto completed = field_or(item, "completed", json());
    todos.push_back({{"content", json_text_field(item, "text")},
                     {"status", completed.is_boolean() && completed.get<bool>() ? "completed" : "pending"}});
  }
  return todos;
}

std::uint64_t duration_since(std::uint64_t start, std::uint64_t now) { return now > start ? now - start : 0; }

// An integer JSON number within the signed 64-bit range; fractions and other types are absent.
std::optional<std::int64_t> whole_number(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  return std::nullopt;
}

// The tool the chat shows for an item type, with its input; false for any other type.
bool tool_for(const json& item, const std::string& type, std::string& name, json& input) {
  if (type == "command_execution") {
    name = "Bash";
    input = {{"command", json_text_field(item, "command")}};
  } else if (type == "file_change") {
    name = "FileChange";
    input = {{"changes", field_or(item, "changes", json::array())}};
  } else if (type == "mcp_tool_call") {
    name = "mcp__" + json_text_field(item, "server") + "__" + json_text_field(item, "tool");
    input = field_or(item, "arguments", json::object());
  } else if (type == "web_search") {
    name = "WebSearch";
    input = {{"query", json_text_field(item, "query")}};
  } else if (type == "todo_list") {
    name = "TodoWrite";
    input = {{"todos", codex_todo_items(field_or(item, "items", json()))}};
  } else {
    return false;
  }
  return true;
}

std::vector<json> translate_item(const json& event, const std::string& event_type, CodexTranslateState& state) {
  const json& item = event["item"];
  const std::string tool_id = state.id_prefix + "-" + json_text_field(item, "id");
  const bool completed = event_type == "item.completed";
  auto type_value = field_or(item, "type", json());
  if (!type_value.is_string()) return {};
  const std::string type = type_value.get<std::string>();
  if (type == "error") return {note("warning", json_text_field(item, "message"))};
  if (type == "reasoning" || type == "agent_message") {
    if (!completed) return {};
    json block = type == "reasoning" ? json{{"type", "thinking"}, {"thinking", json_text_field(item, "text")}}
                                     : json{{"type", "text"}, {"text", json_text_field(item, "text")}};
    return {codex_assistant_message(tool_id, std::move(block))};
  }
  std::string name;
  json input;
  if (!tool_for(item, type, name, input)) return {};
  std::vector<json> out;
  bool announced = std::find(state.announced_ids.begin(), state.announced_ids.end(), tool_id) != state.announced_ids.end();
  if (!announced || type == "todo_list") {
    if (!announced) state.announced_ids.push_back(tool_id);
    out.push_back(codex_assistant_message(
        tool_id, {{"type", "tool_use"}, {"id", tool_id}, {"name", name}, {"input", std::move(input)}}));
  }
  if (!completed) return out;
  if (type == "web_search" || type == "todo_list") {
    out.push_back(codex_tool_result_message(tool_id, "", false, item));
  } else {
    auto result = codex_item_result(item);
    out.push_back(codex_tool_result_message(tool_id, std::move(result.content), result.is_error, std::move(result.details)));
  }
  return out;
}

}  // namespace

std::string json_text_field(const json& value, std::string_view key) {
  auto found = field_or(value, key, json());
  return found.is_string() ? found.get<std::string>() : std::string();
}

CodexItemResult codex_item_result(const json& item) {
  const std::string status = json_text_field(item, "status");
  const std::string type = json_text_field(item, "type");
  CodexItemResult result;
  if (type == "command_execution") {
    if (status == "declined") {
      return {"The command was declined (the sandbox does not allow it).", true, {{"declined", true}}};
    }
    auto exit_code = whole_number(field_or(item, "exit_code", json()));
    result.content = json_text_field(item, "aggregated_output");
    result.is_error = (exit_code && *exit_code != 0) || status == "failed";
    result.details = {{"stdout", result.content}, {"exit_code", exit_code ? json(*exit_code) : json(nullptr)}};
    return result;
  }
  result.details = item;
  result.is_error = status == "failed";
  if (type == "file_change") {
    auto changes = field_or(item, "changes", json());
    if (changes.is_array()) {
      for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i > 0) result.content += "\n";
        result.content += json_text_field(changes[i], "kind") + " " + json_text_field(changes[i], "path");
      }
    }
    return result;
  }
  if (type == "mcp_tool_call") {
    auto error = field_or(item, "error", json());
    if (!error.is_null()) {
      auto message = field_or(error, "message", json());
      result.content = message.is_string() ? message.get<std::string>() : compact_json(error);
      result.is_error = true;
      return result;
    }
    if (!item.contains("result")) return result;
    const json& value = item["result"];
    if (value.is_string()) {
      result.content = value.get<std::string>();
      return result;
    }
    std::vector<std::string> texts;
    auto blocks = field_or(value, "content", json());
    if (blocks.is_array()) {
      for (const auto& block : blocks) {
        if (json_text_field(block, "type") == "text") texts.push_back(json_text_field(block, "text"));
      }
    }
    if (!texts.empty()) {
      for (std::size_t i = 0; i < texts.size(); ++i) result.content += (i ? "\n" : "") + texts[i];
      return result;
    }
    auto structured = field_or(value, "structured_content", json());
    result.content = compact_json(structured.is_null() ? value : structured);
  }
  return result;
}

std::vector<json> codex_event_translate(const json& event, CodexTranslateState& state, std::uint64_t now_ms) {
  auto type_value = field_or(event, "type", json());
  if (!type_value.is_string()) return {};
  const std::string type = type_value.get<std::string>();
  if (type == "thread.started") return {system_message("init", "session_id", json_text_field(event, "thread_id"))};
  if (type == "turn.started") return {state_change("running")};
  if (type == "turn.completed") {
    state.turn_finished = true;
    auto usage = field_or(event, "usage", json::object());
    auto count = [&usage](const char* key) { return field_or(usage, key, 0); };
    json success{{"type", "result"},
                 {"subtype", "success"},
                 {"is_error", false},
                 {"duration_ms", duration_since(state.turn_start_ms, now_ms)},
                 {"usage",
                  {{"input_tokens", count("input_tokens")},
                   {"cache_read_input_tokens", count("cached_input_tokens")},
                   {"output_tokens", count("output_tokens")}}}};
    return {std::move(success), state_change("idle")};
  }
  if (type == "turn.failed") {
    state.turn_finished = true;
    auto message = event.value(json::json_pointer("/error/message"), json());
    json failure{{"type", "result"},
                 {"subtype", "error_during_execution"},
                 {"is_error", true},
                 {"errors", json::array({message.is_string() ? message.get<std::string>() : "the turn failed"})},
                 {"duration_ms", duration_since(state.turn_start_ms, now_ms)}};
    return {std::move(failure), state_change("idle")};
  }
  if (type == "error") return {note("error", json_text_field(event, "message"))};
  if (type == "item.started" || type == "item.updated" || type == "item.completed") {
    if (!event.contains("item")) return {};
    return translate_item(event, type, state);
  }
  return {};
}

}  // namespace zuvo::agents
