// Character-level helpers for screen text: code points, Unicode white space and lower case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo {

std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);
// The White_Space property.
bool is_white_space(char32_t c);
// A word character as Unicode regular expressions define \w: letters, marks, decimal digits,
// connector punctuation and the two joiners.
bool is_word_char(char32_t c);
std::u32string_view trim_start(std::u32string_view text);
std::u32string_view trim_end(std::u32string_view text);
std::u32string_view trim(std::u32string_view text);
// The byte length of the white-space character that starts at byte `at` of UTF-8 text, or 0 when
// another character (or a byte that starts none) stands there.
std::size_t white_space_length(std::string_view utf8, std::size_t at);
// UTF-8 text without white space at either end, read in place.
std::string_view trim_white_space(std::string_view utf8);
// A copy of UTF-8 text without white space at either end, each invalid sequence as U+FFFD.
std::string trimmed_text(std::string_view utf8);
// Empty or only white space.
bool is_blank(std::string_view utf8);
std::u32string to_lower(std::u32string_view text);
// Every white-space character removed.
std::u32string non_space_chars(std::u32string_view text);
// Split at white space, empty runs dropped, joined with single blanks.
std::u32string collapse_white_space(std::u32string_view text);

}  // namespace zuvo
