/*
 * Maps an extension's id and key to one credential name and passes it to the chunked credential
 * store. Reading, storing and deleting all build the name through extension_secret_name first, so
 * a bad id or key fails before the store is touched.
 */
#include "exthost/secrets.hpp"

#include <fmt/format.h>

#include "common/try.hpp"
#include "common/utf8.hpp"
#include "db/credentials_chunked.hpp"

namespace zuvo::exthost {

namespace {

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// "…#<digits>" is the form of a chunk's name.
bool names_a_chunk(std::string_view key) {
  // The last "#" decides: "token#12" is refused, while "token#" and "a#1b" pass.
  auto hash = key.rfind('#');
  if (hash == std::string_view::npos || hash + 1 == key.size()) return false;
  return key.substr(hash + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

Result<std::string> extension_secret_name(std::string_view extension_id, std::string_view key) {
  auto invalid = [] { return fail(CommandError::invalid_input("invalid secret name")); };
  if (extension_id.empty() || extension_id.size() > kExtensionIdMax) return invalid();
  for (char c : extension_id) {
    if (!id_char(c)) return invalid();
  }
  // UTF-8 validity is checked before the key is split into code points below.
  if (key.empty() || !is_valid_utf8(key) || names_a_chunk(key)) return invalid();
  auto characters = code_points(key);
  // Counts code points, not bytes, so 200 two-byte letters (400 bytes) still fit.
  if (characters.size() > kSecretKeyMax) return invalid();
  for (char32_t c : characters) {
    if (is_control(c)) return invalid();
  }
  std::string id(extension_id);
  // Ids differing only in case share their secrets, but the key keeps its case: "Pub.Tool" with
  // "Token" gives "ext/pub.tool/Token". An id cannot contain "/", so a key with slashes cannot
  // reach into another id's names.
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return fmt::format("ext/{}/{}", id, key);
}

Result<std::optional<std::string>> read_extension_secret(std::string_view extension_id, std::string_view key) {
  auto name = TRY(extension_secret_name(extension_id, key));
  return credential_read_chunked(name);
}

Status store_extension_secret(std::string_view extension_id, std::string_view key, std::string_view value) {
  auto name = TRY(extension_secret_name(extension_id, key));
  return credential_save_chunked(name, value);
}

Status delete_extension_secret(std::string_view extension_id, std::string_view key) {
  auto name = TRY(extension_secret_name(extension_id, key));
  return credential_delete_chunked(name);
}

}  // namespace zuvo::exthost
