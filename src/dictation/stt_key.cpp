/*
 * Checks a typed key before it reaches the credential store, so a refused key leaves the stored
 * one as it was. The check works on code points, not bytes.
 */
#include "dictation/stt_key.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "db/credentials.hpp"
#include "dictation/settings.hpp"

namespace zuvo::dictation {

Result<std::optional<std::string>> checked_stt_key(std::string_view key) {
  std::u32string trimmed(trim(to_u32(key)));
  if (trimmed.empty()) return std::nullopt;
  for (char32_t c : trimmed) {
    // With the ends trimmed, " abcd " passes as "abcd" while "ab cd" is still refused.
    if (is_white_space(c) || is_control(c)) return fail(CommandError::invalid_input("an API key has no spaces"));
  }
  return to_utf8(trimmed);
}

Status set_stt_key(const std::optional<std::string>& key) {
  std::optional<std::string> checked;
  if (key) checked = TRY(checked_stt_key(*key));
  if (!checked) return credential_delete(kSttKeyName);
  return credential_save(kSttKeyName, *checked);
}

}  // namespace zuvo::dictation
