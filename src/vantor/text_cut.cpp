/*
 * Counts characters as UTF-32 code units rather than bytes, so a cut falls between code points:
 * "abcdef" with limit 4 gives "abc…".
 */
#include "vantor/text_cut.hpp"

#include "common/unicode_text.hpp"

namespace zuvo::vantor {

std::string truncate_chars(std::string_view text, std::size_t limit) {
  auto chars = to_u32(text);
  if (chars.size() <= limit) return std::string(text);
  // Without this, limit - 1 would wrap around to a huge number and the whole text would be kept.
  if (limit == 0) return {};
  return to_utf8(std::u32string_view(chars).substr(0, limit - 1)) + "\u2026";
}

}  // namespace zuvo::vantor
