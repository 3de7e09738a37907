/*
 * Checks text and pane targets, returning either a usable value or an invalid-input error. Message
 * text has its line ends folded while still bytes, is then decoded to code points for trimming,
 * length and control checks, and is encoded again at the end.
 */
#include "composer/message_text.hpp"

#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::composer {

Result<std::string> validate_message_text(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\r\nb\rc" becomes "a\nb\nc". This must precede the control check, which would refuse a
    // carriage return.
    if (text[i] == '\r') {
      folded.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      folded.push_back(text[i]);
    }
  }
  auto chars = to_u32(folded);
  auto trimmed = trim(chars);
  if (trimmed.empty()) return fail(CommandError::invalid_input("the message is empty"));
  // The length is checked first, so a long text with controls gets the length message.
  if (trimmed.size() > kMessageLimit) {
    return fail(CommandError::invalid_input("the message is longer than " + std::to_string(kMessageLimit) + " characters"));
  }
  for (char32_t c : trimmed) {
    if (c != U'\t' && c != U'\n' && is_control(c)) {
      return fail(CommandError::invalid_input("the message contains control characters"));
    }
  }
  return to_utf8(trimmed);
}

Status validate_target(std::string_view target) {
  bool valid = !target.empty() && target.size() <= 100;
  for (char c : target) {
    // Bytes of non-ASCII characters match none of these ranges, so such a target is refused.
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    valid = valid && allowed;
  }
  if (!valid) return fail(CommandError::invalid_input("not a composer target: " + quoted_text(target)));
  return {};
}

}  // namespace zuvo::composer
