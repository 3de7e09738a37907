#include "db/settings_keys.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo {

namespace {

constexpr std::size_t kSettingKeyMaxBytes = 200;
constexpr std::size_t kPrefKeyMaxChars = 400;

bool setting_key_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("@$-./[]_").find(c) != std::string_view::npos;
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
  for (char32_t c : code_points(key)) {
    valid = valid && !is_control(c);
    ++chars;
  }
  if (!valid || chars > kPrefKeyMaxChars) {
    return fail(CommandError::invalid_input("invalid preference key: " + quoted_text(key)));
  }
  return {};
}

}  // namespace zuvo
