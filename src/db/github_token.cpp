/*
 * Looks the token up in the credential store on every call, keeping no copy.
 */
#include "db/github_token.hpp"

#include "db/credentials.hpp"

namespace zuvo {

std::optional<std::string> stored_github_token() {
  auto read = credential_read(kGitHubTokenName);
  if (!read || !*read || (*read)->empty()) return std::nullopt;
  return std::move(**read);
}

}  // namespace zuvo
