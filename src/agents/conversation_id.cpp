/*
 * Checks and creates hyphenated UUID text; the check looks at the shape alone, not at the version
 * digits.
 */
#include "agents/conversation_id.hpp"

#include <cctype>

#include "platform/random.hpp"

namespace zuvo::agents {

namespace {

constexpr bool hyphen_position(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

}  // namespace

bool is_conversation_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool ok = hyphen_position(i) ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!ok) return false;
  }
  return true;
}

std::string new_uuid() {
  auto hex = platform::random_uuid_hex();
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < hex.size(); ++i) {
    // These offsets count hex digits only, while hyphen_position counts characters of the finished
    // text: the second hyphen precedes digit 12 but lands at index 13, after the first one.
    if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back('-');
    text.push_back(hex[i]);
  }
  return text;
}

std::optional<std::string> new_session_id(const std::optional<std::string_view>& session_id_flag) {
  if (!session_id_flag) return std::nullopt;
  return new_uuid();
}

}  // namespace zuvo::agents
