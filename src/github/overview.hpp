// github_overview: the GitHub repository behind a remote's address, with its open pull requests,
// open issues and latest workflow runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo::github {

struct GitHubPull {
  std::uint64_t number = 0;
  std::string title;
  std::string url;
  std::string author;
  bool draft = false;
};

struct GitHubCheck {
  std::string name;
  std::string branch;
  std::string state;
  std::string url;
};

struct GitHubOverview {
  std::string owner;
  std::string repo;
  std::string url;
  std::vector<GitHubPull> pulls;
  std::vector<GitHubPull> issues;
  std::vector<GitHubCheck> checks;
};

void to_json(nlohmann::ordered_json& out, const GitHubPull& pull);
void to_json(nlohmann::ordered_json& out, const GitHubCheck& check);
void to_json(nlohmann::ordered_json& out, const GitHubOverview& overview);

std::optional<GitHubPull> github_pull_from_json(const nlohmann::json& value);
std::optional<GitHubCheck> github_check_from_json(const nlohmann::json& value);

// For the remote's fetch address (none: the repository has no remote): none when the address is no
// GitHub repository; InvalidInput "GitHub is not connected" without a token, or the pull-request
// request's message; a failed issues or runs request leaves that list empty.
Result<std::optional<GitHubOverview>> github_overview_of(const std::optional<std::string>& remote_address);

}  // namespace zuvo::github
