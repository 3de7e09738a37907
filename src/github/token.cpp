/*
 * Reads the credential kept under kTokenName; a failed read, a missing entry and an empty one all
 * give none.
 */
#include "github/token.hpp"

#include "db/credentials.hpp"

namespace zuvo::github {

std::optional<std::string> stored_token() {
  auto read = credential_read(kTokenName);
  if (!read || !*read || (*read)->empty()) return std::nullopt;
  return std::move(**read);
}

}  // namespace zuvo::github
