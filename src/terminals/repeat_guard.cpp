/*
 * Follows escape sequences byte by byte, with state that lasts between calls, so a request split
 * over two texts is still recognised. When a plain repeat request follows a non-ASCII character,
 * its final byte is overwritten in a copy, which is made at the first correction; the length never
 * changes. The result points into the text or the scratch buffer and holds only while that one is
 * left alone.
 */
#include "terminals/repeat_guard.hpp"

namespace zuvo::terminals {

namespace {
constexpr char kEsc = 0x1b;
constexpr char kCancel = 0x18;
constexpr char kSubstitute = 0x1a;
constexpr char kBell = 0x07;

bool is_csi_argument(unsigned char c) { return (c >= '0' && c <= '9') || c == ';'; }
}  // namespace

std::string_view RepeatGuard::filter(std::string_view text, std::string& scratch) {
  bool copied = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // These two abort a sequence or string in whatever state it is.
    if (c == kCancel || c == kSubstitute) {
      parse_ = Parse::Ground;
      continue;
    }
    switch (parse_) {
      case Parse::Ground:
        if (c == kEsc) {
          parse_ = Parse::Escape;
        } else if (c >= 0x20 && c < 0x7f) {
          // Bytes from 0x80 to 0xc1 match neither branch, so continuation bytes leave the verdict
          // of their lead byte standing.
          last_glyph_ascii_ = true;
        } else if (c >= 0xc2) {
          last_glyph_ascii_ = false;  // the lead byte of a non-ASCII character
        }
        break;
      case Parse::EscapeInString:
        if (c == '\\') {
          parse_ = Parse::Ground;
          break;
        }
        // Anything else ends the string and starts an escape sequence.
        [[fallthrough]];
      case Parse::Escape:
        parse_ = Parse::Escape;
        if (c == '[') {
          parse_ = Parse::Csi;
          csi_is_plain_ = true;
        } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
          parse_ = Parse::String;
        } else if (c >= 0x30 && c < 0x7f) {
          parse_ = Parse::Ground;
        }
        break;
      case Parse::Csi:
        if (c == kEsc) {
          parse_ = Parse::Escape;
        } else if (c >= 0x40 && c < 0x7f) {
          parse_ = Parse::Ground;
          if (c == 'b' && csi_is_plain_ && !last_glyph_ascii_) {
            if (!copied) {
              scratch.assign(text);
              copied = true;
            }
            // After "é", the request ESC [ 3 b becomes ESC [ 3 CAN; after "e" it passes unchanged.
            scratch[i] = kCancel;
          }
        } else if (c >= 0x20 && !is_csi_argument(c)) {
          csi_is_plain_ = false;
        }
        break;
      case Parse::String:
        if (c == kBell) parse_ = Parse::Ground;
        if (c == kEsc) parse_ = Parse::EscapeInString;
        break;
    }
  }
  return copied ? std::string_view(scratch) : text;
}

}  // namespace zuvo::terminals
