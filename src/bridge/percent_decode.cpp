/*
 * Copies text byte by byte and turns each escape into one byte in a single pass, so "%2541" gives
 * "%41".
 */
#include "bridge/percent_decode.hpp"

#include "common/text.hpp"

namespace zuvo::bridge {

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: "%4" stops here because 0 + 2 >= 2.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace zuvo::bridge
