#include "app/settings_keys.hpp"

#include <fmt/format.h>

namespace zuvo {

namespace {

constexpr std::size_t kSettingKeyMaxBytes = 200;
constexpr std::size_t kPrefKeyMaxChars = 400;
constexpr char32_t kReplacement = 0xFFFD;

bool setting_key_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("@$-./[]_").find(c) != std::string_view::npos;
}

bool control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The next scalar value of `text` at `pos`; a malformed sequence yields U+FFFD for one byte.
char32_t next_char(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return length == 1 ? lead : kReplacement;
  }
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  pos += length;
  return value;
}

}  // namespace

Status setting_key_check(std::string_view key) {
  bool valid = !key.empty() && key.size() <= kSettingKeyMaxBytes;
  for (char c : key) valid = valid && setting_key_char(c);
  if (!valid) return fail(CommandError::invalid_input(fmt::format("invalid setting key: {}", key)));
  return {};
}

Status pref_key_check(std::string_view key) {
  std::size_t chars = 0;
  bool valid = !key.empty();
  for (std::size_t pos = 0; valid && pos < key.size(); ++chars) valid = !control_char(next_char(key, pos));
  if (!valid || chars > kPrefKeyMaxChars) {
    return fail(CommandError::invalid_input("invalid preference key: " + quoted_text(key)));
  }
  return {};
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    char32_t c = next_char(text, pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (control_char(c)) out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
  return out;
}

}  // namespace zuvo
