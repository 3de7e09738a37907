/*
 * Builds the text and binary frames sent to a page and parses the text messages a page sends back.
 * Outgoing payloads that are already JSON text are spliced in as they are, while values and event
 * names go through the JSON writer. Incoming text becomes one alternative of the message variant,
 * or nothing when its shape, name or value type does not fit.
 */
#include "bridge/wire.hpp"

#include <fmt/format.h>

#include "bridge/json_writer.hpp"
#include "common/json_depth.hpp"

namespace zuvo::bridge {

std::string json_text(const nlohmann::json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

std::string json_text(const nlohmann::ordered_json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

std::string channel_message_frame(std::uint32_t channel, std::uint64_t index, std::string_view message_json) {
  // A doubled brace is fmt's escape for a literal one: channel 7, index 0 and message 42 give
  // {"channel":7,"index":0,"message":42}. The message is not checked, so it must already be valid
  // JSON.
  std::string out = fmt::format(R"({{"channel":{},"index":{},"message":)", channel, index);
  out.reserve(out.size() + message_json.size() + 1);
  out.append(message_json);
  out.push_back('}');
  return out;
}

std::string channel_end_frame(std::uint32_t channel, std::uint64_t index) {
  return fmt::format(R"({{"channel":{},"index":{},"end":true}})", channel, index);
}

namespace {
void append_event_frame_head(std::string& out, std::string_view event) {
  out += R"({"event":)";
  // Writing the name as a JSON string escapes any quote or backslash in it.
  append_json(out, nlohmann::json(std::string(event)));
  out += R"(,"payload":)";
}
}  // namespace

std::string event_frame(std::string_view event, std::string_view payload_json) {
  std::string out;
  append_event_frame_head(out, event);
  out.append(payload_json);
  out.push_back('}');
  return out;
}

void append_event_frame(std::string& out, std::string_view event, const nlohmann::json& payload) {
  append_event_frame_head(out, event);
  append_json(out, payload);
  out.push_back('}');
}

std::string binary_channel_frame(std::uint32_t channel, std::uint32_t index, std::string_view bytes) {
  std::string out(kBinaryHeaderSize + bytes.size(), '\0');
  // Highest byte first: channel 258 becomes the bytes 0, 0, 1, 2.
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<char>((channel >> (24 - 8 * i)) & 0xff);
    out[4 + i] = static_cast<char>((index >> (24 - 8 * i)) & 0xff);
  }
  out.replace(kBinaryHeaderSize, bytes.size(), bytes);
  return out;
}

std::optional<PageMessage> parse_page_message(std::string_view text) {
  auto parsed = json_parse_bounded(text);
  // Exactly one member is required, so begin() below is valid and an object with both "key" and
  // "claim" is refused.
  if (!parsed || !parsed->is_object() || parsed->size() != 1) return std::nullopt;
  const auto& value = *parsed;
  auto first = value.begin();
  const std::string& name = first.key();
  const nlohmann::json& member = first.value();
  auto as_string = [&]() -> std::optional<std::string> {
    if (member.is_string()) return member.get<std::string>();
    return std::nullopt;
  };
  auto as_channel = [&]() -> std::optional<std::uint32_t> {
    // The range is tested at 64 bits before narrowing: 4294967295 passes, while 4294967296, -1 and
    // 1.5 give none.
    if (member.is_number_unsigned() && member.get<std::uint64_t>() <= UINT32_MAX)
      return static_cast<std::uint32_t>(member.get<std::uint64_t>());
    return std::nullopt;
  };
  if (name == "key") {
    if (auto s = as_string()) return page_message::Key{std::move(*s)};
  } else if (name == "listen") {
    if (auto s = as_string()) return page_message::Listen{std::move(*s)};
  } else if (name == "unlisten") {
    if (auto s = as_string()) return page_message::Unlisten{std::move(*s)};
  } else if (name == "claim") {
    if (auto c = as_channel()) return page_message::Claim{*c};
  } else if (name == "release") {
    if (auto c = as_channel()) return page_message::Release{*c};
  }
  // A known name with a value of the wrong type also ends here.
  return std::nullopt;
}

}  // namespace zuvo::bridge
