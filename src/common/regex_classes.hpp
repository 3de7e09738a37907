// Unicode character classes in RE2's syntax, for patterns whose \s and \w must be Unicode-aware:
// RE2's own \s, \w and \b are ASCII only.
#pragma once

#include <string_view>

namespace zuvo {

// The White_Space property; the members of a class, to be put inside [ ] or [^ ].
inline constexpr std::string_view kSpaceClass = "\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}";
// What \w means in Unicode regular expressions: letters, marks, decimal digits, letter numbers,
// connector punctuation and the two joiners.
inline constexpr std::string_view kWordClass = "\\p{L}\\p{M}\\p{Nd}\\p{Nl}\\p{Pc}\\x{200C}\\x{200D}";

}  // namespace zuvo
