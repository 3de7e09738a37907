/*
 * Turns the raw bytes of a text file into UTF-8. A byte-order mark settles UTF-16 first, valid
 * UTF-8 then passes unchanged, and windows-1250 comes last because it can decode any bytes at all.
 * The two decoders never refuse their input, so the choice between text and no text rests with
 * decode_plain_text alone.
 */
#include "chat_files/text_decode.hpp"

#include <array>
#include <cstdint>

#include "common/utf8.hpp"

namespace zuvo::chat_files {

namespace {

// Bytes 0x80 to 0xFF, as the WHATWG encoding standard's index gives them.
constexpr std::array<char16_t, 128> kWindows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164,
    0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A,
    0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
    0x0163, 0x02D9};

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string decode_utf16_lossy(std::string_view body, bool little_endian) {
  // `i` is a byte offset, so callers pass the unit index times two; `i + 1` stays in range because
  // the index is below `units`. The bytes 3D D8 read as little-endian give 0xD83D.
  auto unit_at = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(body[i]);
    auto b = static_cast<unsigned char>(body[i + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  std::size_t units = body.size() / 2;
  std::string out;
  out.reserve(body.size());
  for (std::size_t u = 0; u < units; ++u) {
    char32_t unit = unit_at(u * 2);
    if (unit >= 0xD800 && unit <= 0xDBFF && u + 1 < units) {
      char32_t low = unit_at((u + 1) * 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of `u`
        // skips the low half, which would otherwise come out as a replacement character.
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++u;
        continue;
      }
    }
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  return out;
}

std::string decode_windows_1250(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // The index stays within 0 to 127, the size of the table, because smaller bytes took the
      // branch above.
      append_utf8(out, kWindows1250[byte - 0x80]);
    }
  }
  return out;
}

std::optional<std::string> decode_plain_text(std::string_view bytes, bool known) {
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16_lossy(bytes.substr(2), true);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16_lossy(bytes.substr(2), false);
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  // Has to follow the mark checks: UTF-16 text in plain Latin letters has a zero in every second
  // byte and would be refused here.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (is_valid_utf8(bytes)) return std::string(bytes);
  if (known) return decode_windows_1250(bytes);
  return std::nullopt;
}

}  // namespace zuvo::chat_files
