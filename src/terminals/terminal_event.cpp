/*
 * Turns terminal events into JSON objects and wraps a channel as a sink that sends them.
 */
#include "terminals/terminal_event.hpp"

namespace zuvo::terminals {

nlohmann::json to_json(const TerminalEvent& event) {
  switch (event.kind) {
    case TerminalEvent::Kind::Data: return {{"event", "data"}, {"data", event.data}};
    case TerminalEvent::Kind::Replay: return {{"event", "replay"}, {"data", event.data}};
    case TerminalEvent::Kind::Exit:
      // An unknown exit code is sent as null, so the "code" key is present in each exit event.
      return {{"event", "exit"}, {"code", event.code ? nlohmann::json(*event.code) : nlohmann::json(nullptr)}};
  }
  return nullptr;
}

TerminalSink channel_sink(Channel channel) {
  return [channel = std::move(channel)](const TerminalEvent& event) { channel.send(to_json(event)); };
}

}  // namespace zuvo::terminals
