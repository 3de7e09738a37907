#include "agents/event_replay.hpp"

#include <utility>

#include "common/json_depth.hpp"

namespace zuvo::agents {

void EventReplay::make_room() {
  if (is_text_.size() < kReplayLimit) return;
  if (is_text_.front()) {
    texts_.pop();
  } else {
    events_.pop_front();
  }
  is_text_.pop_front();
}

void EventReplay::push(ChatEvent event) {
  make_room();
  events_.push_back(std::move(event));
  is_text_.push_back(false);
}

void EventReplay::push_message_text(std::string_view text) {
  make_room();
  texts_.push(text);
  is_text_.push_back(true);
}

std::vector<ReplayEntry> EventReplay::entries() const {
  std::vector<std::string_view> texts;
  texts.reserve(texts_.size());
  texts_.for_each([&texts](std::string_view text) { texts.push_back(text); });
  std::vector<ReplayEntry> out;
  out.reserve(is_text_.size());
  auto next_text = texts.begin();
  auto next_event = events_.begin();
  for (bool is_text : is_text_) {
    if (is_text) {
      out.emplace_back(std::string(*next_text++));
    } else {
      out.emplace_back(*next_event++);
    }
  }
  return out;
}

void EventReplay::drop_messages() {
  std::erase_if(events_, [](const ChatEvent& event) { return event.is_message(); });
  texts_.clear();
  is_text_.assign(events_.size(), false);
}

std::vector<ChatEvent> replay_events(std::vector<ReplayEntry> entries) {
  std::vector<ChatEvent> events;
  events.reserve(entries.size());
  for (auto& entry : entries) {
    if (auto* event = std::get_if<ChatEvent>(&entry)) {
      events.push_back(std::move(*event));
      continue;
    }
    const auto& text = std::get<std::string>(entry);
    // The text parsed once already, so it parses again to the same value; should it ever not, the
    // line still reaches the view, as an unreadable line does.
    auto value = json_parse_bounded(text);
    events.push_back(value ? ChatEvent::message(std::move(*value)) : ChatEvent::stderr_line(text + "\n"));
  }
  return events;
}

}  // namespace zuvo::agents
