/*
 * Reports the GitHub connection, lists repositories and disconnects, all through the one token in
 * the credential store. Whether a token is stored decides whether the user counts as connected;
 * the API is asked only after that. Replies are read field by field, so a member of an unexpected
 * type is skipped instead of throwing.
 */
#include "github/connection.hpp"

#include "db/credentials.hpp"
#include "github/api_get.hpp"
#include "github/token.hpp"

namespace zuvo::github {

namespace {
// Equals per_page in the request below; a longer answer is cut here.
constexpr std::size_t kReposMax = 100;
}

void to_json(nlohmann::ordered_json& out, const GitHubConnection& connection) {
  out = nlohmann::ordered_json::object();
  out["configured"] = connection.configured;
  out["connected"] = connection.connected;
  out["login"] = connection.login ? nlohmann::ordered_json(*connection.login) : nlohmann::ordered_json(nullptr);
  out["problem"] = connection.problem ? nlohmann::ordered_json(*connection.problem) : nlohmann::ordered_json(nullptr);
}

void to_json(nlohmann::ordered_json& out, const GitHubRepo& repo) {
  out = nlohmann::ordered_json::object();
  out["fullName"] = repo.full_name;
  out["description"] = repo.description ? nlohmann::ordered_json(*repo.description) : nlohmann::ordered_json(nullptr);
  out["private"] = repo.is_private;
  out["url"] = repo.url;
}

GitHubConnection github_user_login(bool configured) {
  GitHubConnection connection{.configured = configured};
  auto token = stored_github_token();
  if (!token) return connection;
  connection.connected = true;
  // Connected is already true here, so a refused token or an unreachable host gives connected with
  // a problem, not a disconnected state.
  auto user = github_api_get("/user", *token);
  if (!user) {
    connection.problem = user.error();
    return connection;
  }
  if (user->is_object()) {
    auto login = user->find("login");
    if (login != user->end() && login->is_string()) connection.login = login->get<std::string>();
  }
  return connection;
}

std::expected<std::vector<GitHubRepo>, std::string> github_repos() {
  auto token = stored_github_token();
  if (!token) return std::unexpected(std::string(kNotConnected));
  auto reply = github_api_get("/user/repos?per_page=100&sort=pushed&affiliation=owner,collaborator,organization_member",
                              *token);
  if (!reply) return std::unexpected(reply.error());
  std::vector<GitHubRepo> repos;
  // An answer that is not an array counts as no repositories, not as an error.
  if (!reply->is_array()) return repos;
  for (const auto& entry : *reply) {
    if (repos.size() == kReposMax) break;
    if (!entry.is_object()) continue;
    auto name = entry.find("full_name");
    auto url = entry.find("html_url");
    // Only the name and address are required. A null description stays empty, and a missing
    // "private" leaves the flag false.
    if (name == entry.end() || !name->is_string() || url == entry.end() || !url->is_string()) continue;
    GitHubRepo repo{.full_name = name->get<std::string>(), .url = url->get<std::string>()};
    if (auto description = entry.find("description"); description != entry.end() && description->is_string()) {
      repo.description = description->get<std::string>();
    }
    if (auto priv = entry.find("private"); priv != entry.end() && priv->is_boolean()) repo.is_private = priv->get<bool>();
    repos.push_back(std::move(repo));
  }
  return repos;
}

Status github_disconnect() { return credential_delete(kGitHubTokenName); }

}  // namespace zuvo::github
