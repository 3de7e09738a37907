// Decoding the text of a file handed to a chat: UTF-16 with a byte-order mark, UTF-8, and
// windows-1250 from our own table (glibc's iconv refuses five bytes the table maps to C1 controls).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::chat_files {

// After the mark: a trailing odd byte ignored, unpaired surrogates as U+FFFD.
std::string decode_utf16_lossy(std::string_view body, bool little_endian);
// Every byte maps to one character; 0x81, 0x83, 0x88, 0x90 and 0x98 to U+0081 and so on.
std::string decode_windows_1250(std::string_view bytes);
// The text of a plain-text file: FF FE / FE FF as UTF-16; otherwise a leading UTF-8 mark dropped,
// no text with a zero byte, valid UTF-8 as it is, invalid UTF-8 as windows-1250 when `known`
// (the extension says text) and no text otherwise.
std::optional<std::string> decode_plain_text(std::string_view bytes, bool known);

}  // namespace zuvo::chat_files
