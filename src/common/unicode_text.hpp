// Character-level helpers for screen text: code points, Unicode white space and lower case.
#pragma once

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
// Empty or only white space.
bool is_blank(std::string_view utf8);
std::u32string to_lower(std::u32string_view text);
// Every white-space character removed.
std::u32string non_space_chars(std::u32string_view text);
// Split at white space, empty runs dropped, joined with single blanks.
std::u32string collapse_white_space(std::u32string_view text);

}  // namespace zuvo
