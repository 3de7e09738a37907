/*
 * Translates an agent's chat events into inbox messages. Assistant messages just leave their text
 * in last_text_, which the next result message takes out and may use as the reply in TurnEnded.
 * The conversation id and the process's exit are posted directly. Posts carry the id, task flag
 * and generation given at construction. After that last_text_ is the one value that changes, and
 * mutex_ guards it.
 */
#include "vantor/line_handler.hpp"

#include <optional>


namespace zuvo::vantor {

namespace {

// Null stands for both a missing key and a value that is not a string; otherwise the pointer leads
// into `object` and must not outlive it.
const std::string* text_at(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The order decides: an "interrupted" subtype wins even when is_error is true, and a subtype
// starting with "error" fails the turn even when is_error is false or absent. Anything
// unrecognised counts as Finished.
TurnOutcome outcome_of(const nlohmann::json& message) {
  const auto* subtype = text_at(message, "subtype");
  if (subtype && *subtype == "interrupted") return TurnOutcome::Interrupted;
  auto is_error = message.find("is_error");
  if (is_error != message.end() && is_error->is_boolean() && is_error->get<bool>()) return TurnOutcome::Failed;
  if (subtype && subtype->starts_with("error")) return TurnOutcome::Failed;
  return TurnOutcome::Finished;
}

// Entries that are not strings are skipped: ["a", 3, "b"] gives "a; b".
std::string errors_text(const nlohmann::json& message) {
  std::string out;
  auto errors = message.find("errors");
  if (errors == message.end() || !errors->is_array()) return out;
  bool first = true;
  for (const auto& entry : *errors) {
    if (!entry.is_string()) continue;
    if (!first) out += "; ";
    out += entry.get<std::string>();
    first = false;
  }
  return out;
}

}  // namespace

void TurnLines::on_event(const agents::ChatEvent& event) {
  if (const auto* message = std::get_if<agents::ChatEvent::Message>(&event.value)) {
    on_message(*message->data);
  } else if (const auto* exit = std::get_if<agents::ChatEvent::Exit>(&event.value)) {
    inbox_->post(AgentExited{for_task_, id_, exit->code, generation_});
  }
}

void TurnLines::on_message(const nlohmann::json& message) {
  if (!message.is_object()) return;
  const auto* type = text_at(message, "type");
  if (!type) return;
  if (*type == "assistant") {
    // A message with a parent tool use is not top-level; returning here keeps it from replacing
    // the turn's own text.
    auto parent = message.find("parent_tool_use_id");
    if (parent != message.end() && !parent->is_null()) return;
    const auto pointer = nlohmann::json::json_pointer("/message/content");
    // Checking the path first matters because at() throws when part of it is missing.
    if (!message.contains(pointer)) return;
    const auto& content = message.at(pointer);
    if (!content.is_array() || content.empty()) return;
    std::string joined;
    bool any = false;
    for (const auto& block : content) {
      if (!block.is_object()) continue;
      const auto* kind = text_at(block, "type");
      const auto* text = text_at(block, "text");
      if (!kind || *kind != "text" || !text) continue;
      if (any) joined += "\n";
      joined += *text;
      any = true;
    }
    // A message without text blocks, such as one with tool calls alone, keeps the earlier text.
    if (!any) return;
    std::lock_guard lock(mutex_);
    last_text_ = std::move(joined);
  } else if (*type == "result") {
    auto outcome = outcome_of(message);
    const auto* result = text_at(message, "result");
    std::optional<std::string> result_text;
    if (result && !blank(*result)) result_text = *result;
    auto errors = errors_text(message);
    std::string last;
    {
      std::lock_guard lock(mutex_);
      // Emptied whichever reply is chosen below; otherwise a later turn without text would repeat
      // this one's.
      last = std::exchange(last_text_, {});
    }
    std::string reply;
    // Error text comes first, but just for a failed turn that has some; then a result that is not
    // blank, then the last assistant text. A finished turn with result "  " and last text "Done"
    // replies "Done".
    if (outcome == TurnOutcome::Failed && !errors.empty()) {
      reply = std::move(errors);
    } else if (result_text) {
      reply = std::move(*result_text);
    } else {
      reply = std::move(last);
    }
    inbox_->post(TurnEnded{for_task_, id_, std::move(reply), generation_, outcome});
  } else if (*type == "system") {
    const auto* subtype = text_at(message, "subtype");
    const auto* session = text_at(message, "session_id");
    if (subtype && *subtype == "init" && session && !session->empty()) {
      inbox_->post(ConversationSeen{for_task_, id_, *session, generation_});
    }
  }
}

LineHandler line_handler_new(bool for_task, std::string id, std::shared_ptr<Inbox> inbox, std::uint64_t generation) {
  // Copies of the handler share this one object, so they see the same last_text_ and keep it
  // alive.
  auto lines = std::make_shared<TurnLines>(for_task, std::move(id), std::move(inbox), generation);
  return [lines](const agents::ChatEvent& event) { lines->on_event(event); };
}

}  // namespace zuvo::vantor
