// The GitHub connection as the front end sees it, the user's repositories, and disconnecting.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo::github {

struct GitHubConnection {
  bool configured = false;
  bool connected = false;
  std::optional<std::string> login;
  std::optional<std::string> problem;
};

struct GitHubRepo {
  std::string full_name;
  std::optional<std::string> description;
  bool is_private = false;
  std::string url;
};

void to_json(nlohmann::ordered_json& out, const GitHubConnection& connection);
void to_json(nlohmann::ordered_json& out, const GitHubRepo& repo);

// Not connected without a stored token; else one request to "/user": its login, or its message as
// the problem.
GitHubConnection github_user_login(bool configured);

// The first page (up to 100) of the user's repositories, most recently pushed first; entries
// without a string full_name and html_url are left out.
std::expected<std::vector<GitHubRepo>, std::string> github_repos();

// Deletes the stored token; a failure to delete is reported, never answered as success.
Status github_disconnect();

}  // namespace zuvo::github
