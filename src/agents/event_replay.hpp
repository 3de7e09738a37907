// The events a headless session keeps for a view that attaches later: the last `kReplayLimit`,
// oldest first. A message that came as a line of the agent's output is kept as that line, not as
// its parsed value: the lines lie back to back in a few large blocks instead of a tree of small
// ones long out of the cache, a fraction of the memory, and the value the sink and observer got has
// no other holder, so its last consumer may take it over. The line is parsed again only when the
// replay is read.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agents/chat_event.hpp"
#include "common/text_fifo.hpp"

namespace zuvo::agents {

inline constexpr std::size_t kReplayLimit = 5000;

// One kept event as it is read out: the event itself, or a message as its JSON text.
using ReplayEntry = std::variant<ChatEvent, std::string>;

class EventReplay {
 public:
  // Each push makes room by dropping the oldest entry once the replay is full.
  void push(ChatEvent event);
  // `text` must be a JSON text that parses (the line the message was parsed from).
  void push_message_text(std::string_view text);
  std::size_t size() const { return is_text_.size(); }
  // A copy of the entries, oldest first, to be read as events (`replay_events`) after the
  // session's lock is released.
  std::vector<ReplayEntry> entries() const;
  // Drops every message, kept as an event or as text; the rest stay in order.
  void drop_messages();

 private:
  void make_room();
  // Which kind each entry is, oldest first: a message kept as text (the next one of `texts_`) or
  // an event (the next one of `events_`). A byte an entry, so dropping the oldest reads no memory
  // long out of the cache.
  std::deque<bool> is_text_;
  std::deque<ChatEvent> events_;
  TextFifo texts_;
};

// The entries as events, in order; a message's text becomes its value again.
std::vector<ChatEvent> replay_events(std::vector<ReplayEntry> entries);

}  // namespace zuvo::agents
