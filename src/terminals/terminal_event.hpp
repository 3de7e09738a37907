// Events on a terminal's channel, and the sink that carries them to one front-end channel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/channel.hpp"

namespace zuvo::terminals {

struct TerminalEvent {
  enum class Kind { Data, Replay, Exit };
  Kind kind = Kind::Data;
  std::string data;                  // data and replay
  std::optional<std::uint32_t> code;  // exit

  static TerminalEvent output(std::string text) { return {Kind::Data, std::move(text), std::nullopt}; }
  static TerminalEvent replay(std::string text) { return {Kind::Replay, std::move(text), std::nullopt}; }
  static TerminalEvent exit(std::optional<std::uint32_t> code) { return {Kind::Exit, {}, code}; }
};

nlohmann::json to_json(const TerminalEvent& event);

// Delivers one event; a failed delivery is the sink's own business.
using TerminalSink = std::function<void(const TerminalEvent&)>;
// Told the program's exit code (none when it could not be learnt) once the session has ended.
using ExitCallback = std::function<void(std::optional<std::uint32_t>)>;

TerminalSink channel_sink(Channel channel);

inline void send_terminal_event(const TerminalSink& sink, const TerminalEvent& event) {
  if (sink) sink(event);
}

}  // namespace zuvo::terminals
