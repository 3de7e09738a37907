/*
 * Decodes, checks, repairs and writes UTF-8. repair_utf8 and code_points walk a text with
 * decode_utf8_at, moving on by the length it reports and putting U+FFFD where it finds no valid
 * character. is_valid_utf8 chooses between a vector check and the scalar one, whose byte ranges
 * must stay the same as the decoder's, since repair_utf8 returns a text unchanged once the check
 * passes. unicode_lower repairs its input before handing it to GLib.
 */
#include "common/utf8.hpp"

#include "common/byte_words.hpp"
#include "common/utf8_simd.hpp"

namespace zuvo {

// `offset` must lie inside the text, as the lead byte is read without a check. Each continuation
// byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as U+20AC with length 3.
DecodedChar decode_utf8_at(std::string_view text, std::size_t offset) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true, false};
  std::size_t need = 0;
  char32_t code = 0;
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, code = lead & 0x0F;
    // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be the surrogate
    // U+D800; the narrowed bounds refuse both at the second byte.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  for (std::size_t i = 1; i < need; ++i) {
    // The last flag tells a sequence cut off by the end of the text, well formed so far, from a
    // malformed one.
    if (offset + i >= text.size()) return {0, i, false, true};
    unsigned char next = byte(i);
    // The length covers only the bytes accepted so far, so decoding resumes at the offending byte:
    // E2 82 41 gives one invalid piece of length 2, then "A".
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {0, i, false, false};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, need, true, false};
}

bool is_valid_utf8_scalar(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  auto continuation = [&](std::size_t at) { return at < size && (bytes[at] & 0xC0) == 0x80; };
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
  auto second_in = [&](std::size_t at, unsigned char low, unsigned char high) {
    return at < size && bytes[at] >= low && bytes[at] <= high;
  };
  std::size_t i = 0;
  while (i < size) {
    // Runs of ASCII dominate source files; skip them eight bytes at a time.
    while (i + 8 <= size) {
      // A word with a non-ASCII byte is left to the steps below, which take one character and then
      // try whole words again.
      if (byte_words::non_ascii_bytes(byte_words::load(bytes + i))) break;
      i += 8;
    }
    // The word loop can end exactly at the end of the text, where reading a lead byte would run
    // past it.
    if (i >= size) break;
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      if (!continuation(i + 1)) return false;
      i += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (!second_in(i + 1, low, high) || !continuation(i + 2)) return false;
      i += 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      if (!second_in(i + 1, low, high) || !continuation(i + 2) || !continuation(i + 3)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

bool is_valid_utf8(std::string_view text) {
  // Below one block the vector check's set-up costs more than it saves.
  if (text.size() >= 16 && utf8_simd_available()) return is_valid_utf8_simd(text);
  return is_valid_utf8_scalar(text);
}

std::string repair_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // U+FFFD takes three bytes and may replace a single one, so the result can outgrow the input;
  // the extra room covers a few such cases.
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decode_utf8_at(text, i);
    if (decoded.valid) {
      out.append(text.substr(i, decoded.length));
    } else {
      append_utf8(out, 0xFFFD);
    }
    i += decoded.length;
  }
  return out;
}

// `code` is not checked, so the caller must pass a valid scalar value. U+00E9 takes the two-byte
// branch: C0 | 3 is C3, 80 | 29 is A9.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace zuvo

#include <glib.h>

namespace zuvo {

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  // No character takes less than one byte, so the byte count is an upper bound for the code
  // points.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decode_utf8_at(text, i);
    out.push_back(decoded.valid ? decoded.code : 0xFFFD);
    i += decoded.length;
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string unicode_lower(std::string_view text) {
  // g_utf8_strdown needs valid UTF-8, so invalid sequences become U+FFFD first.
  std::string valid = repair_utf8(text);
  gchar* lowered = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string out(lowered);
  // GLib allocates the lowered text and leaves it to the caller, so it is copied and then released
  // with g_free.
  g_free(lowered);
  return out;
}

}  // namespace zuvo
