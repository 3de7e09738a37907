/*
 * Turns JSON text into a tree of nodes in one left-to-right pass, each node noting where its value
 * ended, and then serves that tree to callers as fault wording or as nlohmann JSON. The parse
 * functions share one cursor and call each other recursively, passing the nesting depth down; the
 * first error is handed up unchanged and ends the parse. Messages point at the last character
 * taken, so the order of taking a character and failing decides the column that is reported.
 */
#include "plugins/strict_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::plugins {

std::string at_pos(JsonPos pos) {
  return " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column);
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::expected<JsonNode, std::string> document() {
    skip_space();
    // parse_value looks at the current character without a bounds check, so each caller first
    // makes sure that one is left.
    if (done()) return fail("EOF while parsing a value");
    auto value = parse_value(0);
    if (!value) return value;
    skip_space();
    if (!done()) {
      // Taking the stray character first makes the message point at it rather than at the end of
      // the value or the space before it.
      take();
      return fail("trailing characters");
    }
    return value;
  }

 private:
  // A view, so the input must outlive the reader. Nodes own copies of their text and may outlive
  // both.
  std::string_view text_;
  // A byte offset, while pos_ counts lines and characters; the two stay in step because only
  // take() moves them.
  std::size_t at_ = 0;
  JsonPos pos_;

  bool done() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }

  char take() {
    char c = text_[at_++];
    if (c == '\n') {
      ++pos_.line;
      // The newline itself sits at column 0 of the new line, so the next character becomes column
      // 1.
      pos_.column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++pos_.column;
    }
    return c;
  }

  std::unexpected<std::string> fail(std::string_view what) const { return std::unexpected(std::string(what) + at_pos(pos_)); }

  void skip_space() {
    while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) take();
  }

  // Characters that match are consumed even when a later one does not, and the mismatch is left
  // untaken: "nux" fails at column 2, after the "u".
  bool literal(std::string_view word) {
    for (char expected : word) {
      if (done() || peek() != expected) return false;
      take();
    }
    return true;
  }

  // `depth` is the number of arrays and objects already open around this value. Containers and
  // numbers return from their own functions, which set `end` themselves; the other kinds break out
  // of the switch and get it below.
  std::expected<JsonNode, std::string> parse_value(std::size_t depth) {
    JsonNode node;
    char c = peek();
    switch (c) {
      case 'n':
        if (!literal("null")) return fail("expected ident");
        node.type = JsonNode::Type::Null;
        break;
      case 't':
        if (!literal("true")) return fail("expected ident");
        node.type = JsonNode::Type::Bool;
        node.boolean = true;
        break;
      case 'f':
        if (!literal("false")) return fail("expected ident");
        node.type = JsonNode::Type::Bool;
        break;
      case '"': {
        auto text = parse_string();
        if (!text) return std::unexpected(text.error());
        node.type = JsonNode::Type::String;
        node.text = std::move(*text);
        break;
      }
      case '[':
      case '{':
        // Only containers count. The outermost one gets depth 1, so 127 nested brackets pass and
        // the 128th is refused before the recursion goes deeper.
        if (depth + 1 > kJsonMaxDepth) {
          take();
          return fail("recursion limit exceeded");
        }
        return c == '[' ? parse_array(depth + 1) : parse_object(depth + 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
        take();
        return fail("expected value");
    }
    node.end = pos_;
    return node;
  }

  // Checks the JSON number grammar by hand and keeps the digits as written, so no precision is
  // lost here and the choice between integer and floating point is left to the readers of the
  // node.
  std::expected<JsonNode, std::string> parse_number() {
    JsonNode node;
    node.type = JsonNode::Type::Number;
    std::size_t start = at_;
    if (peek() == '-') take();
    if (done()) return fail("EOF while parsing a value");
    if (peek() == '0') {
      take();
      // A leading zero must stand alone: "0" and "-0.5" pass, while "01" fails at column 2.
      if (!done() && peek() >= '0' && peek() <= '9') {
        take();
        return fail("invalid number");
      }
    } else if (peek() >= '1' && peek() <= '9') {
      while (!done() && peek() >= '0' && peek() <= '9') take();
    } else {
      take();
      return fail("invalid number");
    }
    if (!done() && peek() == '.') {
      take();
      // A digit must follow the point, so "1." is refused; the exponent below has the same rule
      // after its optional sign.
      if (done() || peek() < '0' || peek() > '9') return fail("invalid number");
      while (!done() && peek() >= '0' && peek() <= '9') take();
    }
    if (!done() && (peek() == 'e' || peek() == 'E')) {
      take();
      if (!done() && (peek() == '+' || peek() == '-')) take();
      if (done() || peek() < '0' || peek() > '9') return fail("invalid number");
      while (!done() && peek() >= '0' && peek() <= '9') take();
    }
    node.text = std::string(text_.substr(start, at_ - start));
    node.end = pos_;
    return node;
  }

  // Reads exactly four hex digits, so the result is at most 0xFFFF: "00e9" gives 0xE9.
  std::expected<unsigned, std::string> hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      if (done()) return fail("EOF while parsing a string");
      char c = take();
      int digit = hex_value(c);
      if (digit < 0) return fail("invalid escape");
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }

  // Returns the decoded value without its quotes. Object keys come through here too, so escapes in
  // a key are resolved before it is stored.
  std::expected<std::string, std::string> parse_string() {
    take();  // the opening quote
    std::string out;
    while (true) {
      if (done()) return fail("EOF while parsing a string");
      char c = take();
      if (c == '"') return out;
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (done()) return fail("EOF while parsing a string");
      char e = take();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::unexpected(unit.error());
          char32_t code = *unit;
          // The second half of a surrogate pair is consumed together with its first half below, so
          // meeting one here means that it stands alone.
          if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!literal("\\u")) return fail("unexpected end of hex escape");
            auto low = hex4();
            if (!low) return std::unexpected(low.error());
            if (*low < 0xDC00 || *low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default: return fail("invalid escape");
      }
    }
  }

  std::expected<JsonNode, std::string> parse_array(std::size_t depth) {
    JsonNode node;
    node.type = JsonNode::Type::Array;
    take();
    skip_space();
    // The empty array is settled before the loop, because the loop requires a value on each round.
    if (!done() && peek() == ']') {
      take();
      node.end = pos_;
      return node;
    }
    while (true) {
      skip_space();
      if (done()) return fail("EOF while parsing a list");
      auto item = parse_value(depth);
      if (!item) return item;
      node.items.push_back(std::move(*item));
      skip_space();
      if (done()) return fail("EOF while parsing a list");
      char c = take();
      if (c == ']') break;
      if (c != ',') return fail("expected `,` or `]`");
      // Looking past the comma gives "trailing comma" its own message; otherwise the next round
      // would read the bracket as a value and report "expected value".
      skip_space();
      if (!done() && peek() == ']') {
        take();
        return fail("trailing comma");
      }
    }
    node.end = pos_;
    return node;
  }

  std::expected<JsonNode, std::string> parse_object(std::size_t depth) {
    JsonNode node;
    node.type = JsonNode::Type::Object;
    take();
    skip_space();
    if (!done() && peek() == '}') {
      take();
      node.end = pos_;
      return node;
    }
    while (true) {
      skip_space();
      if (done()) return fail("EOF while parsing an object");
      // The key's opening quote is only peeked at here, since parse_string takes it itself.
      if (peek() != '"') {
        take();
        return fail("key must be a string");
      }
      JsonMember member;
      auto key = parse_string();
      if (!key) return std::unexpected(key.error());
      member.key = std::move(*key);
      // Recorded before the colon is read, so it is the position of the key's closing quote.
      member.key_end = pos_;
      skip_space();
      if (done()) return fail("EOF while parsing an object");
      if (take() != ':') return fail("expected `:`");
      skip_space();
      if (done()) return fail("EOF while parsing a value");
      auto value = parse_value(depth);
      if (!value) return value;
      member.value = std::move(*value);
      // Repeated keys are all kept, in the order written; to_ordered_json is where they are
      // merged.
      node.members.push_back(std::move(member));
      skip_space();
      if (done()) return fail("EOF while parsing an object");
      char c = take();
      if (c == '}') break;
      if (c != ',') return fail("expected `,` or `}`");
      skip_space();
      if (!done() && peek() == '}') {
        take();
        return fail("trailing comma");
      }
    }
    node.end = pos_;
    return node;
  }
};

// Decides by spelling, not by value: "1.0" and "1e2" are not integers.
bool is_integer_text(std::string_view text) { return text.find_first_of(".eE") == std::string_view::npos; }

// Gives the shortest text that reads back as the same double, with ".0" added when it would look
// like an integer: "1.50" becomes "1.5" and "1e2" becomes "100.0".
std::string float_text(std::string_view text) {
  double value = std::strtod(std::string(text).c_str(), nullptr);
  // A number beyond the range of double, such as 1e400, becomes infinity in strtod, so its own
  // text is shown instead.
  if (!std::isfinite(value)) return std::string(text);
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string out(buffer, end);
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

}  // namespace

std::expected<JsonNode, std::string> parse_strict_json(std::string_view text) { return Reader(text).document(); }

std::string describe_found(const JsonNode& node) {
  switch (node.type) {
    case JsonNode::Type::Null: return "null";
    case JsonNode::Type::Bool: return node.boolean ? "boolean `true`" : "boolean `false`";
    case JsonNode::Type::Number: {
      if (is_integer_text(node.text)) {
        // Unsigned is tried first to cover values up to 2^64 - 1; it rejects a minus sign, so
        // negative numbers need the signed attempt. An integer that fits neither is described as
        // floating point.
        std::int64_t signed_value = 0;
        std::uint64_t unsigned_value = 0;
        const char* first = node.text.data();
        const char* last = first + node.text.size();
        if (std::from_chars(first, last, unsigned_value).ec == std::errc() ||
            std::from_chars(first, last, signed_value).ec == std::errc()) {
          return "integer `" + node.text + "`";
        }
      }
      return "floating point `" + float_text(node.text) + "`";
    }
    // Dumping through nlohmann adds the quotes and escapes again, so a line feed in the value
    // shows as \n and the message stays on one line.
    case JsonNode::Type::String: return "string " + nlohmann::json(node.text).dump();
    case JsonNode::Type::Array: return "sequence";
    case JsonNode::Type::Object: return "map";
  }
  return "value";
}

nlohmann::ordered_json to_ordered_json(const JsonNode& node) {
  switch (node.type) {
    case JsonNode::Type::Null: return nullptr;
    case JsonNode::Type::Bool: return node.boolean;
    // The text already passed parse_number, so it is parsed as a complete JSON number and nlohmann
    // picks the numeric type.
    case JsonNode::Type::Number: return nlohmann::ordered_json::parse(node.text);
    case JsonNode::Type::String: return node.text;
    case JsonNode::Type::Array: {
      auto out = nlohmann::ordered_json::array();
      for (const auto& item : node.items) out.push_back(to_ordered_json(item));
      return out;
    }
    case JsonNode::Type::Object: {
      auto out = nlohmann::ordered_json::object();
      // Assigning by key means that a repeated key keeps the place of its first occurrence and the
      // value of its last.
      for (const auto& member : node.members) out[member.key] = to_ordered_json(member.value);
      return out;
    }
  }
  return nullptr;
}

}  // namespace zuvo::plugins
