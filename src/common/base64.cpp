#include "common/base64.hpp"

#include <array>
#include <cstdint>

namespace zuvo {

namespace {

constexpr std::array<signed char, 256> make_table() {
  std::array<signed char, 256> table{};
  for (auto& entry : table) entry = -1;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    int pad = 0;
    std::uint32_t block = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      char c = text[at + i];
      if (c == '=' && last && i >= 2) {
        ++pad;
        block <<= 6;
        continue;
      }
      int value = kTable[static_cast<unsigned char>(c)];
      if (value < 0 || pad > 0) return std::nullopt;
      block = (block << 6) | static_cast<std::uint32_t>(value);
    }
    out += static_cast<char>((block >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((block >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(block & 0xff);
  }
  return out;
}

}  // namespace zuvo
