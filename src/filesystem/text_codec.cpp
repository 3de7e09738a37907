/*
 * Converts between the bytes of a text file and UTF-8 text. Decoding looks at the byte-order mark
 * first, then for zero bytes, then at UTF-8 validity, and it refuses malformed input instead of
 * repairing it. Encoding goes the other way and puts a replacement character where the text is not
 * valid UTF-8. The mark is never part of the decoded text; the TextEncoding returned with it lets
 * encode_text write it again.
 */
#include "filesystem/text_codec.hpp"

#include <array>
#include <cstring>

#include "common/utf8.hpp"

namespace zuvo::filesystem {

namespace {

// Indexed by the value of TextEncoding in both directions, so the order must match the
// enumerators.
constexpr std::array<std::string_view, 4> kNames = {"utf8", "utf8bom", "utf16le", "utf16be"};

// `body` comes without its mark. An odd byte count or an unpaired surrogate fails the whole text.
std::expected<DecodedText, ErrorKind> decode_utf16(std::string_view body, bool little_endian,
                                                   TextEncoding encoding) {
  if (body.size() % 2 != 0) return std::unexpected(ErrorKind::Encoding);
  auto unit_at = [&](std::size_t i) -> char16_t {
    auto a = static_cast<unsigned char>(body[i]);
    auto b = static_cast<unsigned char>(body[i + 1]);
    return static_cast<char16_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b));
  };
  DecodedText out{{}, encoding};
  out.text.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); i += 2) {
    char32_t unit = unit_at(i);
    // A low surrogate is valid only after a high one, and the branch below consumes those, so one
    // met here stands alone.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::unexpected(ErrorKind::Encoding);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 2 >= body.size()) return std::unexpected(ErrorKind::Encoding);
      char32_t low = unit_at(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::unexpected(ErrorKind::Encoding);
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of `i`
      // skips the low half.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(out.text, unit);
  }
  return out;
}

void append_unit(std::string& out, char16_t unit, bool little_endian) {
  auto high = static_cast<char>(unit >> 8);
  auto low = static_cast<char>(unit & 0xFF);
  if (little_endian) {
    out.push_back(low);
    out.push_back(high);
  } else {
    out.push_back(high);
    out.push_back(low);
  }
}

std::string encode_utf16(std::string_view text, bool little_endian) {
  std::string out;
  // Two bytes for the mark, and at most two for each byte of UTF-8: ASCII doubles, while a
  // four-byte character stays at four.
  out.reserve(2 + text.size() * 2);
  append_unit(out, 0xFEFF, little_endian);
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decode_utf8_at(text, i);
    char32_t code = decoded.valid ? decoded.code : 0xFFFD;
    i += decoded.length;
    if (code >= 0x10000) {
      code -= 0x10000;
      // The reverse of the decoding sum: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D
      // give D83D and lower ten 0x200 give DE00.
      append_unit(out, static_cast<char16_t>(0xD800 + (code >> 10)), little_endian);
      append_unit(out, static_cast<char16_t>(0xDC00 + (code & 0x3FF)), little_endian);
    } else {
      append_unit(out, static_cast<char16_t>(code), little_endian);
    }
  }
  return out;
}

}  // namespace

std::string_view encoding_name(TextEncoding encoding) { return kNames[static_cast<std::size_t>(encoding)]; }

std::optional<TextEncoding> parse_encoding(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<TextEncoding>(i);
  }
  return std::nullopt;
}

std::expected<DecodedText, ErrorKind> decode_text(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) {
    auto body = bytes.substr(3);
    if (!is_valid_utf8(body)) return std::unexpected(ErrorKind::Encoding);
    return DecodedText{std::string(body), TextEncoding::Utf8Bom};
  }
  // The UTF-16 marks come before the search for zeros, because plain ASCII in UTF-16 has a zero in
  // every unit and would pass for binary.
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true, TextEncoding::Utf16Le);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false, TextEncoding::Utf16Be);
  auto head = bytes.substr(0, kBinarySniffBytes);
  if (!head.empty() && std::memchr(head.data(), 0, head.size()) != nullptr) return std::unexpected(ErrorKind::Binary);
  if (!is_valid_utf8(bytes)) return std::unexpected(ErrorKind::Encoding);
  return DecodedText{std::string(bytes), TextEncoding::Utf8};
}

std::expected<DecodedText, ErrorKind> decode_text(std::string&& bytes) {
  // UTF-16 needs a new buffer anyway. The explicit view selects the other overload.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return decode_text(std::string_view(bytes));
  bool marked = bytes.starts_with(kUtf8Bom);
  std::string_view body = std::string_view(bytes).substr(marked ? 3 : 0);
  if (!marked) {
    auto head = body.substr(0, kBinarySniffBytes);
    if (!head.empty() && std::memchr(head.data(), 0, head.size()) != nullptr) return std::unexpected(ErrorKind::Binary);
  }
  if (!is_valid_utf8(body)) return std::unexpected(ErrorKind::Encoding);
  // `body` points into `bytes`, so the mark is cut off only after the last use of that view.
  if (marked) bytes.erase(0, 3);
  return DecodedText{std::move(bytes), marked ? TextEncoding::Utf8Bom : TextEncoding::Utf8};
}

std::string encode_text(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return std::string(text);
    case TextEncoding::Utf8Bom: {
      std::string out;
      out.reserve(3 + text.size());
      out.append(kUtf8Bom).append(text);
      return out;
    }
    case TextEncoding::Utf16Le: return encode_utf16(text, true);
    case TextEncoding::Utf16Be: return encode_utf16(text, false);
  }
  return std::string(text);
}

}  // namespace zuvo::filesystem
