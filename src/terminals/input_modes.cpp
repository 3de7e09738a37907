/*
 * Scans a program's raw output for the escape sequences that switch input modes and keeps the
 * latest state of each. The scan goes from one ESC to the next; keypad switches and resets are
 * applied on the spot, while the numbers of a private set or reset go one by one through
 * apply_private_mode. No parser state survives a call, so a sequence split over two calls counts
 * only if the caller presents it whole.
 */
#include "terminals/input_modes.hpp"

#include <charconv>

namespace zuvo::terminals {

namespace {

void apply_private_mode(InputModes& modes, int mode, bool on) {
  switch (mode) {
    case 1: modes.cursor_keys = on; break;
    case 66: modes.keypad = on; break;
    case 2004: modes.bracketed_paste = on; break;
    case 9: modes.mouse = on ? MouseReporting::Presses : MouseReporting::Off; break;
    case 1000: modes.mouse = on ? MouseReporting::PressesAndReleases : MouseReporting::Off; break;
    case 1002: modes.mouse = on ? MouseReporting::ButtonMotion : MouseReporting::Off; break;
    case 1003: modes.mouse = on ? MouseReporting::AnyMotion : MouseReporting::Off; break;
    case 1005:
      // Switching an encoding off matters only while it is the current one: after 1005 on, 1006 on
      // and 1005 off, the encoding is still Sgr.
      if (on) modes.mouse_encoding = MouseEncoding::Utf8;
      else if (modes.mouse_encoding == MouseEncoding::Utf8) modes.mouse_encoding = MouseEncoding::Default;
      break;
    case 1006:
      if (on) modes.mouse_encoding = MouseEncoding::Sgr;
      else if (modes.mouse_encoding == MouseEncoding::Sgr) modes.mouse_encoding = MouseEncoding::Default;
      break;
    default: break;
  }
}

}  // namespace

void InputModes::track(std::string_view text) {
  std::size_t pos = 0;
  while ((pos = text.find('\x1b', pos)) != std::string_view::npos) {
    if (pos + 1 >= text.size()) return;
    char next = text[pos + 1];
    if (next == '=' || next == '>') {
      keypad = next == '=';
      pos += 2;
      continue;
    }
    if (next == 'c') {  // full reset
      *this = InputModes{};
      pos += 2;
      continue;
    }
    if (next != '[') {
      // Only the ESC is skipped, since the byte after it may be another ESC that starts a
      // sequence.
      ++pos;
      continue;
    }
    std::size_t end = pos + 2;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
           static_cast<unsigned char>(text[end]) <= 0x3f) {
      ++end;
    }
    if (end >= text.size()) return;
    char final_byte = text[end];
    std::string_view params = text.substr(pos + 2, end - pos - 2);
    if ((final_byte == 'h' || final_byte == 'l') && params.starts_with('?')) {
      params.remove_prefix(1);
      while (!params.empty()) {
        auto semi = params.find(';');
        auto part = params.substr(0, semi);
        int mode = 0;
        // The whole part must be a number; an empty or mixed one is skipped and its neighbours
        // still apply, so "?1;;2004h" sets 1 and 2004.
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), mode);
        if (ec == std::errc() && ptr == part.data() + part.size()) apply_private_mode(*this, mode, final_byte == 'h');
        if (semi == std::string_view::npos) break;
        params.remove_prefix(semi + 1);
      }
    } else if (final_byte == 'p' && params == "!") {  // soft reset
      *this = InputModes{};
    }
    pos = end + 1;
  }
}

}  // namespace zuvo::terminals
