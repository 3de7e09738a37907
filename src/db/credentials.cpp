/*
 * Keeps named secrets in the platform's secret store, each under a target made of a prefix and the
 * name. Saving, reading and deleting first check the name, then build the target, and turn a store
 * error into an internal CommandError. The prefix comes from the environment on each call, so
 * changing the variable makes later calls look under other targets.
 */
#include "db/credentials.hpp"

#include <glib.h>

#include <cstdlib>

#include <fmt/format.h>

#include "platform/secret_store.hpp"

namespace zuvo {

namespace {

constexpr std::string_view kProduct = "ZUVOFORGE";

bool valid_utf8(std::string_view text) {
  return g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Decodes without checking, so the text must already be valid UTF-8. Empty text counts as blank.
bool blank_text(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    if (!g_unichar_isspace(g_utf8_get_char(p))) return false;
  }
  return true;
}

// Works on decoded characters because U+0080 to U+009F take two bytes in UTF-8. The text must be
// valid UTF-8.
bool has_control_character(std::string_view utf8) {
  for (const char* p = utf8.data(); p < utf8.data() + utf8.size(); p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

// The stored bytes as text: each byte that is not part of valid UTF-8 becomes U+FFFD; NUL stays.
std::string as_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const gchar* end = nullptr;
    // Only `end` matters here: it marks the first byte that does not validate. For "a", 0xFF, "b"
    // the loop appends "a", then U+FFFD, then "b". GLib also stops at a NUL when given a length,
    // which is why NUL needs its own case below.
    g_utf8_validate_len(bytes.data(), static_cast<gssize>(bytes.size()), &end);
    auto valid = static_cast<std::size_t>(end - bytes.data());
    text.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (bytes.empty()) break;
    text.append(bytes.front() == '\0' ? std::string_view("\0", 1) : std::string_view("\xEF\xBF\xBD"));
    bytes.remove_prefix(1);
  }
  return text;
}

CommandError store_failure(std::string_view action, const std::string& reason) {
  return CommandError::internal(fmt::format("the keyring (Secret Service) could not {}: {}", action, reason));
}

}  // namespace

std::string credential_prefix() {
  const char* value = std::getenv("ZUVO_CREDENTIAL_PREFIX");
  if (value && *value && valid_utf8(value) && !blank_text(value)) return value;
  return std::string(kProduct);
}

std::string credential_target(std::string_view name) { return fmt::format("{}/{}", credential_prefix(), name); }

Status credential_check(std::string_view name, std::size_t value_length) {
  // The UTF-8 test must come before the control character scan, which relies on it.
  if (name.empty() || name.size() > kCredentialNameMax || !valid_utf8(name) || has_control_character(name)) {
    return fail(CommandError::invalid_input("invalid secret name"));
  }
  if (value_length > kCredentialValueMax) {
    return fail(CommandError::invalid_input(fmt::format(
        "the value is {} bytes; the credential store holds at most {}", value_length, kCredentialValueMax)));
  }
  return {};
}

Status credential_save(std::string_view name, std::string_view value) {
  if (auto checked = credential_check(name, value.size()); !checked) return checked;
  if (auto stored = platform::secret_store(credential_target(name), value); !stored) {
    return fail(store_failure("save the value", stored.error()));
  }
  return {};
}

Result<std::optional<std::string>> credential_read(std::string_view name) {
  // Length 0 passes the value limit, so only the name is tested.
  if (auto checked = credential_check(name, 0); !checked) return fail(std::move(checked.error()));
  auto found = platform::secret_lookup(credential_target(name));
  if (!found) return fail(store_failure("read the value", found.error()));
  // A missing secret is a success without a value, distinct from a failed lookup.
  if (!*found) return std::optional<std::string>{};
  return std::optional<std::string>(as_text(**found));
}

Status credential_delete(std::string_view name) {
  if (auto checked = credential_check(name, 0); !checked) return checked;
  if (auto cleared = platform::secret_clear(credential_target(name)); !cleared) {
    return fail(store_failure("delete the value", cleared.error()));
  }
  return {};
}

}  // namespace zuvo
