/*
 * Text helpers of two sorts: quoting, cutting and control removal step through characters with the
 * UTF-8 decoder, while lower-casing, line splitting and secret comparison work on plain bytes. The
 * lines from split_lines are views, so the text passed in must outlive them.
 */
#include "common/text.hpp"

#include <openssl/crypto.h>

#include <fmt/format.h>

#include "common/utf8.hpp"

namespace zuvo {

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : code_points(text)) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (is_control(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          append_utf8(out, c);
        }
    }
  }
  return out + "\"";
}

std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) end += decode_utf8_at(text, end).length;
  return std::string(text.substr(0, end));
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : code_points(text)) {
    if (!is_control(c)) append_utf8(out, c);
  }
  return out;
}

bool secret_equal(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp takes one length for both sides, so the sizes must agree first.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    // One carriage return goes, no more: "a\r\r\n" gives "a\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    // After a final line feed nothing is left and the loop ends: "a\n\nb\n" gives "a", "" and "b".
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace zuvo
