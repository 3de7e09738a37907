/*
 * Finds owner and repository name in a remote's address. after_host strips one of the accepted
 * beginnings, and github_repo_from_url cuts the ending, splits at the first "/" and has name_part
 * check both halves.
 */
#include "github/repo_url.hpp"

#include <array>
#include <string>

#include "common/text.hpp"

namespace zuvo::github {

namespace {

bool name_part(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

// The address after its GitHub beginning, or none.
std::optional<std::string_view> after_host(std::string_view address) {
  // The views returned are cut from address, not from these local strings, so they stay usable
  // after the return.
  const std::string host(kWebHost);
  const std::array<std::string, 4> fixed = {"https://" + host + "/", "http://" + host + "/", "git@" + host + ":",
                                            "ssh://git@" + host + "/"};
  for (const auto& start : fixed) {
    if (address.starts_with(start)) return address.substr(start.size());
  }
  if (!address.starts_with("https://")) return std::nullopt;
  auto rest = address.substr(8);
  auto at = rest.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  if (rest.substr(0, at).find('/') != std::string_view::npos) return std::nullopt;
  rest.remove_prefix(at + 1);
  if (!rest.starts_with(host + "/")) return std::nullopt;
  return rest.substr(host.size() + 1);
}

}  // namespace

std::optional<RepoName> github_repo_from_url(std::string_view address) {
  auto rest = after_host(trim_ascii_space(address));
  if (!rest) return std::nullopt;
  std::string_view path = *rest;
  while (path.ends_with('/')) path.remove_suffix(1);
  // Slashes go first, so "o/r.git/" still loses its ".git" and gives "r".
  if (path.ends_with(".git")) path.remove_suffix(4);
  auto slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto owner = path.substr(0, slash);
  // Holds everything after the first "/", so a deeper path such as "o/r/tree" leaves "r/tree",
  // which name_part refuses because of the slash.
  auto repo = path.substr(slash + 1);
  if (!name_part(owner) || !name_part(repo)) return std::nullopt;
  return RepoName{std::string(owner), std::string(repo)};
}

}  // namespace zuvo::github
