// The four encodings of text files and the test that tells text from binary.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::filesystem {

enum class TextEncoding : std::uint8_t { Utf8, Utf8Bom, Utf16Le, Utf16Be };

std::string_view encoding_name(TextEncoding encoding);
// Only the four names exactly as spelled ("utf8", "utf8bom", "utf16le", "utf16be").
std::optional<TextEncoding> parse_encoding(std::string_view name);

struct DecodedText {
  std::string text;
  TextEncoding encoding = TextEncoding::Utf8;
};

// A leading byte-order mark decides the encoding; without one a zero among the first 8,000 bytes
// means binary, else the bytes must be UTF-8. Fails with ErrorKind::Binary or ErrorKind::Encoding;
// the caller names the file.
std::expected<DecodedText, ErrorKind> decode_text(std::string_view bytes);
// Same, reusing the buffer when the bytes are already the text (UTF-8, with or without mark).
std::expected<DecodedText, ErrorKind> decode_text(std::string&& bytes);

// `text` is UTF-8 (as every JSON string is); the mark is written for the encodings that have one.
std::string encode_text(std::string_view text, TextEncoding encoding);

inline constexpr std::size_t kBinarySniffBytes = 8000;

}  // namespace zuvo::filesystem
