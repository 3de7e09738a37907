/*
 * Splits XML text into tags and text runs and decodes character references, without building a
 * tree or checking nesting. XmlTokenizer::next moves `pos_` forward through the input and returns
 * one token per call, passing plain text through xml_unescape. Tag names and attribute text are
 * views into the caller's buffer, so that buffer must outlive the tokens. Attribute values stay
 * encoded until xml_attribute is asked for one by name.
 */
#include "chat_files/office_xml.hpp"

#include <array>
#include <cstdint>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::chat_files {

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_xml_space(std::string_view text) {
  while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal or hexadecimal digit's value below `base` (10 or 16), or -1.
int digit_value(char c, unsigned base) {
  // The base check keeps hex letters out of decimal references: 'a' is worth 10, which is not
  // below 10.
  int value = hex_value(c);
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// Digits of a numeric reference as an unsigned 32-bit number (a leading '+' accepted).
std::optional<std::uint32_t> parse_u32(std::string_view digits, unsigned base) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<unsigned>(d);
    // Tested after each digit, so `value` is at most 0xFFFFFFFF before the next multiplication and
    // the 64-bit sum cannot wrap, however many digits follow.
    if (value > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// `body` is what stands between '&' and ';'. Named references match by exact case, so "LT" falls
// through to the '#' test and gives nothing.
std::optional<char32_t> reference_char(std::string_view body) {
  static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kNamed = {
      {{"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}}};
  for (auto [name, value] : kNamed) {
    if (body == name) return value;
  }
  if (body.empty() || body.front() != '#') return std::nullopt;
  body.remove_prefix(1);
  unsigned base = 10;
  if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
    base = 16;
    body.remove_prefix(1);
  }
  auto number = parse_u32(body, base);
  // Surrogates and numbers above 0x10FFFF are not Unicode scalar values, so "&#xD800;" is refused
  // while "&#65;" gives 'A'.
  if (!number || *number > 0x10FFFF || (*number >= 0xD800 && *number <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(*number);
}

}  // namespace

XmlToken XmlTokenizer::next() {
  XmlToken token;
  // A fresh token is already Eof. `pos_` never moves back, so further calls after the end keep
  // returning Eof.
  if (pos_ >= input_.size()) return token;
  std::string_view rest = input_.substr(pos_);
  if (rest.front() != '<') {
    auto end = rest.find('<');
    if (end == std::string_view::npos) end = rest.size();
    token.kind = XmlToken::Kind::Text;
    token.text = xml_unescape(rest.substr(0, end));
    // Stops in front of the '<', which the next call then reads as a tag.
    pos_ += end;
    return token;
  }
  // Skips to just past `terminator`, or to the end of the input when it is missing.
  auto skip_past = [&](std::string_view terminator, std::size_t from) {
    auto found = rest.find(terminator, from);
    pos_ = found == std::string_view::npos ? input_.size() : pos_ + found + terminator.size();
    return found;
  };
  // Must come before the general "<!" test, which would drop the content up to its first '>'. The
  // content skips xml_unescape, so "&amp;" stays five characters here.
  if (rest.starts_with("<![CDATA[")) {
    constexpr std::size_t open = 9;
    auto found = skip_past("]]>", open);
    token.kind = XmlToken::Kind::Text;
    token.text = std::string(rest.substr(open, found == std::string_view::npos ? std::string_view::npos : found - open));
    return token;
  }
  // Also ahead of "<!", because a comment may hold a '>' before its real end. The search starts
  // after the four opening characters, so their dashes cannot serve as the terminator.
  if (rest.starts_with("<!--")) {
    skip_past("-->", 4);
    return next();
  }
  if (rest.starts_with("<?") || rest.starts_with("<!")) {
    skip_past(">", 2);
    return next();
  }
  auto close = rest.find('>', 1);
  if (close == std::string_view::npos) {
    pos_ = input_.size();
    return token;
  }
  // `close` counts from the '<'. For "<w:t>" it is 4, so `pos_` advances by 5 and the body is the
  // three characters "w:t".
  pos_ += close + 1;
  std::string_view body = rest.substr(1, close - 1);
  if (!body.empty() && body.front() == '/') {
    token.kind = XmlToken::Kind::End;
    token.name = trim_xml_space(body.substr(1));
    return token;
  }
  token.kind = XmlToken::Kind::Start;
  // "<w:br/>" gives a single Start token with this flag and no End token, so a caller that tracks
  // depth has to look at the flag.
  if (!body.empty() && body.back() == '/') {
    token.self_closing = true;
    body.remove_suffix(1);
  }
  std::size_t name_end = 0;
  while (name_end < body.size() && !is_xml_space(body[name_end])) ++name_end;
  token.name = body.substr(0, name_end);
  token.attributes = body.substr(name_end);
  return token;
}

std::optional<std::string> xml_attribute(std::string_view attributes, std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::size_t from = 0;
  while (true) {
    auto at = attributes.find(name, from);
    if (at == std::string_view::npos) return std::nullopt;
    from = at + 1;
    // Keeps "id" from matching the tail of `r:id="x"`, where the byte before it is ':'. The search
    // then resumes one byte after the rejected hit.
    if (at > 0 && !is_xml_space(attributes[at - 1])) continue;
    std::size_t i = at + name.size();
    while (i < attributes.size() && is_xml_space(attributes[i])) ++i;
    if (i >= attributes.size() || attributes[i] != '=') continue;
    ++i;
    while (i < attributes.size() && is_xml_space(attributes[i])) ++i;
    if (i >= attributes.size()) return std::nullopt;
    char quote = attributes[i];
    if (quote != '"' && quote != '\'') continue;
    // The value ends at the same kind of quote that opened it, so a double-quoted value may
    // contain an apostrophe.
    auto end = attributes.find(quote, i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return xml_unescape(attributes.substr(i + 1, end - i - 1));
  }
}

std::string xml_unescape(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    // The ';' may be at most 11 bytes after the '&' (12 bytes with both).
    auto semi = text.substr(amp, 12).find(';');
    std::optional<char32_t> decoded;
    // `semi` counts from the '&'. In "&lt;" it is 3, which leaves the two characters "lt" as the
    // body.
    if (semi != std::string_view::npos) decoded = reference_char(text.substr(amp + 1, semi - 1));
    if (decoded) {
      // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
      append_utf8(out, *decoded);
      i = amp + semi + 1;
    } else {
      // Only the '&' is copied and scanning resumes right after it, so a valid reference further
      // on still decodes: "&foo&lt;" becomes "&foo<".
      out.push_back('&');
      i = amp + 1;
    }
  }
  return out;
}

}  // namespace zuvo::chat_files
