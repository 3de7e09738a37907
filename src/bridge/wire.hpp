// The bridge's WebSocket wire format, one page per socket.
//
// Page -> server (text frames, JSON objects):
//   {"key": "<invoke key>"}      first message, within the time-out; anything else closes the socket
//   {"listen": "<event>"}        start receiving a broadcast event
//   {"unlisten": "<event>"}      stop receiving it
//   {"claim": <channel id>}      route channel <id> to this page (messages sent before the claim were
//                                kept and follow at once, in order); channel ids are 32-bit numbers
//                                that the page picks, unique among the pages of one launch
//   {"release": <channel id>}    the page no longer wants channel <id>; later messages are dropped
// Server -> page:
//   {"ready": true}                                       the key was accepted
//   {"channel": <id>, "index": <n>, "message": <value>}   channel message, n counts from 0 per channel
//   {"channel": <id>, "index": <n>, "end": true}          end marker: n is the index after the last message
//   {"event": "<name>", "payload": <value>}               broadcast event the page listens to
//   binary frame: 4 bytes channel id, 4 bytes index (both big-endian), then the message's raw bytes;
//                 it shares the channel's index sequence with the text messages
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace zuvo::bridge {

inline constexpr std::size_t kBinaryHeaderSize = 8;

// JSON text of a value; invalid UTF-8 in strings is replaced rather than failing the send.
std::string json_text(const nlohmann::json& value);
std::string json_text(const nlohmann::ordered_json& value);

std::string channel_message_frame(std::uint32_t channel, std::uint64_t index, std::string_view message_json);
std::string channel_end_frame(std::uint32_t channel, std::uint64_t index);
std::string event_frame(std::string_view event, std::string_view payload_json);
// Same, serialising the payload straight into `out`.
void append_event_frame(std::string& out, std::string_view event, const nlohmann::json& payload);
std::string binary_channel_frame(std::uint32_t channel, std::uint32_t index, std::string_view bytes);

namespace page_message {
struct Key { std::string key; };
struct Listen { std::string event; };
struct Unlisten { std::string event; };
struct Claim { std::uint32_t channel; };
struct Release { std::uint32_t channel; };
}  // namespace page_message

using PageMessage = std::variant<page_message::Key, page_message::Listen, page_message::Unlisten,
                                 page_message::Claim, page_message::Release>;

// Nullopt for text that is not one of the messages above.
std::optional<PageMessage> parse_page_message(std::string_view text);

}  // namespace zuvo::bridge
