/*
 * Works on screen text in two forms. The char32_t functions take decoded code points, and
 * trimmed_text and is_blank decode first to use them; white_space_length and trim_white_space read
 * the UTF-8 bytes directly. Both forms must agree on what white space is, so a change to
 * is_unicode_space needs the same change in white_space_length. The trim functions return views
 * into their argument, the others that return text build new strings.
 */
#include "common/unicode_text.hpp"

#include <glib.h>

#include "common/utf8.hpp"

namespace zuvo {

std::u32string to_u32(std::string_view utf8) {
  auto points = code_points(utf8);
  return std::u32string(points.begin(), points.end());
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_white_space(char32_t c) { return is_unicode_space(c); }

bool is_word_char(char32_t c) {
  // ASCII is settled here without a lookup in GLib's tables.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  if (c == 0x200C || c == 0x200D) return true;
  switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_CONNECT_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

std::u32string_view trim_start(std::u32string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  return text;
}

std::u32string_view trim_end(std::u32string_view text) {
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

std::u32string_view trim(std::u32string_view text) { return trim_end(trim_start(text)); }

// Spelled out in bytes so long texts are read without decoding: U+0085 and U+00A0 take two bytes,
// the other white space beyond ASCII three.
std::size_t white_space_length(std::string_view utf8, std::size_t at) {
  // A read past the end gives 0, which fits no white-space pattern, so a character cut off by the
  // end yields length 0 and `at` may equal the size. That also stops the forward loop of
  // trim_white_space on a text of nothing but white space.
  auto byte = [&](std::size_t i) { return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0; };
  unsigned char lead = byte(at);
  if (lead < 0x80) return (lead >= 0x09 && lead <= 0x0D) || lead == 0x20 ? 1 : 0;
  if (lead == 0xC2) return byte(at + 1) == 0x85 || byte(at + 1) == 0xA0 ? 2 : 0;
  if (lead < 0xE1 || lead > 0xE3) return 0;
  unsigned char second = byte(at + 1);
  unsigned char third = byte(at + 2);
  if (lead == 0xE1) return second == 0x9A && third == 0x80 ? 3 : 0;  // U+1680
  if (lead == 0xE3) return second == 0x80 && third == 0x80 ? 3 : 0;  // U+3000
  // After lead E2 and second byte 80, the third byte gives the low bits: 80 to 8A are U+2000 to
  // U+200A, A8 and A9 are U+2028 and U+2029, AF is U+202F.
  if (second == 0x80) return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF ? 3 : 0;
  return second == 0x81 && third == 0x9F ? 3 : 0;  // U+205F
}

std::string_view trim_white_space(std::string_view utf8) {
  std::size_t start = 0;
  while (std::size_t length = white_space_length(utf8, start)) start += length;
  std::size_t end = utf8.size();
  while (end > start) {
    // The last character begins at most three bytes back; continuation bytes are 10xxxxxx.
    std::size_t last = end - 1;
    while (last > start && end - last < 4 && (static_cast<unsigned char>(utf8[last]) & 0xC0) == 0x80) --last;
    // The white space must reach exactly to `end`. In "a\xC2\xA0" the step back lands on C2, whose
    // length 2 matches, and the character goes; in "a \x80" it lands on the blank, whose length 1
    // is not 2, so the stray byte and the blank before it stay.
    if (white_space_length(utf8, last) != end - last) break;
    end = last;
  }
  return utf8.substr(start, end - start);
}

std::string trimmed_text(std::string_view utf8) { return to_utf8(trim(to_u32(utf8))); }

bool is_blank(std::string_view utf8) { return trim(to_u32(utf8)).empty(); }

std::u32string to_lower(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // Each code point maps to exactly one, so positions in the result match positions in `text`.
  for (char32_t c : text) out.push_back(static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c))));
  return out;
}

std::u32string non_space_chars(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    if (!is_white_space(c)) out.push_back(c);
  }
  return out;
}

std::u32string collapse_white_space(std::u32string_view text) {
  std::u32string out;
  bool gap = false;
  for (char32_t c : text) {
    if (is_white_space(c)) {
      // White space before the first kept character leaves no gap, and a gap at the end is never
      // written because no character follows it: "  a \t b " becomes "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(U' ');
    gap = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace zuvo
