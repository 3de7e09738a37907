/*
 * Turns bytes into base64 text and back, three bytes to four characters, packed into one integer
 * on the way. The decoder's reverse table is built from the encoder's alphabet at compile time, so
 * the two cannot disagree.
 */
#include "common/base64.hpp"

#include <array>
#include <cstdint>

namespace zuvo {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  // -1 marks a byte outside the alphabet. "=" is one of them, which is how padding in the wrong
  // place gets refused.
  values.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Written by index into the final size: appending a character at a time costs a capacity check
  // per character, which dominates on attachments of many megabytes.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* at = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned matter: where char is signed, a byte from 0x80 up would spread its
    // sign bit and push the index past the alphabet.
    std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                      std::uint8_t(bytes[i + 2]);
    at[0] = kAlphabet[n >> 18];
    at[1] = kAlphabet[(n >> 12) & 63];
    at[2] = kAlphabet[(n >> 6) & 63];
    at[3] = kAlphabet[n & 63];
    at += 4;
  }
  // One byte left writes two characters, two write three; the rest keep the "=" they were filled
  // with. "M" gives "TQ==".
  std::size_t left = bytes.size() - i;
  if (left > 0) {
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (left == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    at[0] = kAlphabet[n >> 18];
    at[1] = kAlphabet[(n >> 12) & 63];
    if (left == 2) at[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64_decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t data = last ? 4 - pad : 4;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::int8_t v = 0;
      if (k < data) {
        v = kValues[static_cast<unsigned char>(text[i + k])];
        if (v < 0) return std::nullopt;
      }
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    // Bits that belong to no byte must be zero: "TQ==" passes, while "TR==" leaves 0x1000 and is
    // refused, so no two texts decode to the same bytes.
    if (last && pad == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    if (last && pad == 1 && (n & 0xFF) != 0) return std::nullopt;
    out += static_cast<char>(n >> 16);
    if (data >= 3) out += static_cast<char>((n >> 8) & 0xFF);
    if (data == 4) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace zuvo
