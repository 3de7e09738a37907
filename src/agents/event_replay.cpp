#include "agents/event_replay.hpp"

#include <utility>

#include "common/json_depth.hpp"

namespace zuvo::agents {

void EventReplay::make_room() {
  if (entries_.size() >= kReplayLimit) entries_.pop_front();
}

void EventReplay::push(ChatEvent event) {
  make_room();
  entries_.emplace_back(std::move(event));
}

void EventReplay::push_message_text(std::string text) {
  make_room();
  entries_.emplace_back(std::move(text));
}

void EventReplay::drop_messages() {
  std::erase_if(entries_, [](const ReplayEntry& entry) {
    const auto* event = std::get_if<ChatEvent>(&entry);
    return !event || event->is_message();
  });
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
