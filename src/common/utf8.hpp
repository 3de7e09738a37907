// UTF-8 checks and repairs for text that crosses into JSON: file names, paths and file contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo {

// One decoded code point; `length` bytes were consumed. An invalid sequence gives
// `valid == false` with the length of its maximal subpart (the bytes that could still have begun a
// character, at least 1), the unit that becomes one U+FFFD; `truncated` when those bytes are a
// valid start cut off by the end of the text.
struct DecodedChar {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = false;
  bool truncated = false;
};

DecodedChar decode_utf8_at(std::string_view text, std::size_t offset);
bool is_valid_utf8(std::string_view text);
// The byte-at-a-time check, for short texts and machines without the vector instructions.
bool is_valid_utf8_scalar(std::string_view text);
// The one repair of text that must be UTF-8: each invalid sequence (its maximal subpart) becomes
// U+FFFD, as the front end's decoder does.
std::string repair_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t code);
// The characters of UTF-8 text, counted by the bytes that start one: each byte but a continuation
// byte (10xxxxxx) counts, so a lone invalid lead counts once and a stray continuation not at all.
constexpr std::size_t utf8_char_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace zuvo

namespace zuvo {

// The byte order mark that some editors write at the start of a UTF-8 file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `text` without the byte order marks at its start; a file edited by hand may hold more than one.
constexpr std::string_view without_leading_boms(std::string_view text) {
  while (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  return text;
}

// Code points of the text, U+FFFD for each invalid sequence.
std::vector<char32_t> code_points(std::string_view text);
// Unicode White_Space.
bool is_unicode_space(char32_t c);
// C0 and C1 controls and DEL.
inline bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The full Unicode lower-case mapping (invalid bytes first become U+FFFD).
std::string unicode_lower(std::string_view text);

}  // namespace zuvo
