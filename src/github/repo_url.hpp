// github_repo_from_url: which GitHub repository a remote's address names, if any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::github {

inline constexpr std::string_view kWebHost = "github.com";

struct RepoName {
  std::string owner;
  std::string repo;
  bool operator==(const RepoName&) const = default;
};

// HTTPS, HTTP, short SSH ("git@github.com:") and ssh:// forms on GitHub's web host, compared
// case-sensitively; an HTTPS address may carry a user part before the host, but not one holding
// "/" (that part would be a path on another host). Owner and name of ASCII letters, digits, "-",
// "." and "_", with one ".git" and trailing "/" cut.
std::optional<RepoName> github_repo_from_url(std::string_view address);

}  // namespace zuvo::github
