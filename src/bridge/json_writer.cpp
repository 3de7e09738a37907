/*
 * Walks a JSON value recursively and appends its compact text to the caller's string, with one
 * template serving both the sorted and the insertion-ordered object type. Strings and object keys
 * share a scanner that leaves plain bytes in place and copies them in runs, stopping only to write
 * escapes or to check UTF-8. Floating point, binary values and strings with invalid UTF-8 go to
 * nlohmann's dump, so its formatting decides there. No state is kept between calls.
 */
#include "bridge/json_writer.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/byte_words.hpp"

namespace zuvo::bridge {

namespace {

using namespace byte_words;

// Nonzero when one of the eight bytes is a control character, '"', '\\' or not ASCII.
constexpr std::uint64_t special_bytes(std::uint64_t w) {
  return bytes_below(w, 0x20) | bytes_equal(w, '"') | bytes_equal(w, '\\') | non_ascii_bytes(w);
}

// Length of the well-formed UTF-8 sequence at `p` (2 to 4), or 0 where nlohmann's decoder would
// find it invalid.
std::size_t utf8_sequence(const unsigned char* p, std::size_t available) {
  // The bound is tested before the byte is read, so a sequence cut off by the end of the text
  // counts as invalid and nothing past the end is touched.
  auto within = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return k < available && p[k] >= low && p[k] <= high;
  };
  unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return within(1) ? 2 : 0;
  // After 0xE0 a second byte below 0xA0 would be an overlong form of a shorter sequence; 0xF0 has
  // the same rule with 0x90.
  if (c == 0xE0) return within(1, 0xA0) && within(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return within(1) && within(2) ? 3 : 0;
  // The second byte stops at 0x9F because ED A0 80 would be U+D800, a surrogate, which UTF-8 does
  // not allow.
  if (c == 0xED) return within(1, 0x80, 0x9F) && within(2) ? 3 : 0;
  if (c == 0xF0) return within(1, 0x90) && within(2) && within(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return within(1) && within(2) && within(3) ? 4 : 0;
  // F4 90 80 80 would be U+110000, one past the last code point, hence the upper bound 0x8F.
  if (c == 0xF4) return within(1, 0x80, 0x8F) && within(2) && within(3) ? 4 : 0;
  return 0;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      // Only bytes below 0x20 get here, so the first two digits are fixed zeros: 0x1F ends in
      // 001f.
      const char text[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out.append(text, sizeof text);
    }
  }
}

void append_string(std::string& out, std::string_view text) {
  // Remembered so that a string found invalid half way can be undone, opening quote included.
  const std::size_t start = out.size();
  out.reserve(start + text.size() + 2);
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t copied = 0;  // bytes before this are in `out`
  while (i < n) {
    // The load takes eight bytes, so a shorter tail is checked byte by byte.
    if (n - i >= 8) {
      if (!special_bytes(load(p + i))) {
        i += 8;
        continue;
      }
    }
    unsigned char c = p[i];
    if (c >= 0x80) {
      std::size_t length = utf8_sequence(p + i, n - i);
      if (length == 0) {
        // Invalid UTF-8 is rare; nlohmann's own replacement rules apply to it.
        out.resize(start);
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      // A valid sequence stays part of the pending run and is copied with it later.
      i += length;
    } else if (c < 0x20 || c == '"' || c == '\\') {
      // For the four bytes ab"c the quote is met at i = 2: ab is copied, the escape is written,
      // copied becomes 3, and the append after the loop adds c.
      out.append(text.data() + copied, i - copied);
      append_escape(out, c);
      copied = ++i;
    } else {
      ++i;
    }
  }
  out.append(text.data() + copied, n - copied);
  out.push_back('"');
}

template <typename Json>
void append_value(std::string& out, const Json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: out += "null"; return;
    case Type::boolean: out += value.template get<bool>() ? "true" : "false"; return;
    case Type::string: return append_string(out, value.template get_ref<const std::string&>());
    case Type::number_integer:
    case Type::number_unsigned: {
      // The longest 64-bit integer takes 20 characters with its sign, so to_chars always has room.
      char digits[24];
      // Signed and unsigned are read apart: a value above 2^63 - 1 does not fit in int64_t.
      auto end = value.type() == Type::number_integer
                     ? std::to_chars(digits, digits + sizeof digits, value.template get<std::int64_t>()).ptr
                     : std::to_chars(digits, digits + sizeof digits, value.template get<std::uint64_t>()).ptr;
      out.append(digits, end);
      return;
    }
    case Type::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, it.key());
        out.push_back(':');
        append_value(out, it.value());
      }
      out.push_back('}');
      return;
    }
    case Type::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, element);
      }
      out.push_back(']');
      return;
    }
    default:  // floating point, binary: nlohmann's formatting is the reference
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

void append_json(std::string& out, const nlohmann::json& value) { append_value(out, value); }
void append_json(std::string& out, const nlohmann::ordered_json& value) { append_value(out, value); }

}  // namespace zuvo::bridge
