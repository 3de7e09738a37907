/*
 * Turns a remote's address into a summary of its GitHub repository and writes that summary as
 * JSON. github_overview_of works out owner and name, takes the stored token, then asks for pull
 * requests, issues and workflow runs in turn. The from_json readers turn reply entries into
 * structs and give none for an entry without its required members, which the loops leave out. Of
 * the three requests, only a failed first one ends in an error.
 */
#include "github/overview.hpp"

#include "common/json_member.hpp"
#include "github/api_get.hpp"
#include "github/repo_url.hpp"
#include "github/token.hpp"

namespace zuvo::github {


void to_json(nlohmann::ordered_json& out, const GitHubPull& pull) {
  out = {{"number", pull.number}, {"title", pull.title}, {"url", pull.url}, {"author", pull.author}, {"draft", pull.draft}};
}

void to_json(nlohmann::ordered_json& out, const GitHubCheck& check) {
  out = {{"name", check.name}, {"branch", check.branch}, {"state", check.state}, {"url", check.url}};
}

// The lists convert element by element through the overloads above, found by argument-dependent
// lookup; an empty list becomes [].
void to_json(nlohmann::ordered_json& out, const GitHubOverview& overview) {
  out = {{"owner", overview.owner}, {"repo", overview.repo},     {"url", overview.url},
         {"pulls", overview.pulls}, {"issues", overview.issues}, {"checks", overview.checks}};
}

std::optional<GitHubPull> github_pull_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto number = value.find("number");
  // A non-negative integer: an unsigned one, or a signed one at or above 0; fractions fail.
  if (number == value.end() || !number->is_number_integer()) return std::nullopt;
  // The unsigned test comes first because a value above the int64 range, read as signed, would
  // look negative and be refused.
  if (!number->is_number_unsigned() && number->get<std::int64_t>() < 0) return std::nullopt;
  auto title = json_string_member(value, "title");
  auto url = json_string_member(value, "html_url");
  if (!title || !url) return std::nullopt;
  GitHubPull pull{.number = number->get<std::uint64_t>(), .title = title->get<std::string>(), .url = url->get<std::string>()};
  // A "user" that is null or absent leaves the author empty instead of dropping the entry.
  if (auto user = value.find("user"); user != value.end() && user->is_object()) {
    if (auto login = json_string_member(*user, "login")) pull.author = login->get<std::string>();
  }
  if (auto draft = value.find("draft"); draft != value.end() && draft->is_boolean()) pull.draft = draft->get<bool>();
  return pull;
}

std::optional<GitHubCheck> github_check_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto name = json_string_member(value, "name");
  auto url = json_string_member(value, "html_url");
  if (!name || !url) return std::nullopt;
  GitHubCheck check{.name = name->get<std::string>(), .url = url->get<std::string>()};
  if (auto branch = json_string_member(value, "head_branch")) check.branch = branch->get<std::string>();
  // The conclusion wins over the status: "completed" with "success" shows "success", while a run
  // still without a conclusion shows its status, such as "in_progress".
  if (auto conclusion = json_string_member(value, "conclusion")) check.state = conclusion->get<std::string>();
  else if (auto status = json_string_member(value, "status")) check.state = status->get<std::string>();
  else check.state = "unknown";
  return check;
}

Result<std::optional<GitHubOverview>> github_overview_of(const std::optional<std::string>& remote_address) {
  if (!remote_address) return std::nullopt;
  auto name = github_repo_from_url(*remote_address);
  if (!name) return std::nullopt;
  // Looked up after the address, so a repository that is not on GitHub gives none even when no
  // token is stored.
  auto token = stored_github_token();
  if (!token) return fail(CommandError::invalid_input(std::string(kNotConnected)));

  GitHubOverview overview{.owner = name->owner, .repo = name->repo};
  // Built from the parsed names, not copied from the remote, so an SSH remote still gives a web
  // page and a user part in the address is not carried along.
  overview.url = "https://" + std::string(kWebHost) + "/" + name->owner + "/" + name->repo;
  // Both names passed the parser's check for letters, digits, "-", "." and "_", so they need no
  // percent-encoding here.
  const std::string base = "/repos/" + name->owner + "/" + name->repo;

  auto pulls = github_api_get(base + "/pulls?state=open&per_page=30", *token);
  if (!pulls) return fail(CommandError::invalid_input(pulls.error()));
  if (pulls->is_array()) {
    for (const auto& entry : *pulls) {
      if (auto pull = github_pull_from_json(entry)) overview.pulls.push_back(std::move(*pull));
    }
  }

  auto issues = github_api_get(base + "/issues?state=open&per_page=30", *token);
  if (issues && issues->is_array()) {
    for (const auto& entry : *issues) {
      // GitHub's issues list also holds pull requests, marked by this member. Skipping them avoids
      // listing them twice, so a page of 30 entries with 12 pull requests leaves at most 18
      // issues.
      if (entry.is_object() && entry.contains("pull_request")) continue;
      if (auto issue = github_pull_from_json(entry)) overview.issues.push_back(std::move(*issue));
    }
  }

  auto runs = github_api_get(base + "/actions/runs?per_page=5", *token);
  // Unlike the two lists above, the runs come wrapped in an object, under "workflow_runs".
  if (runs && runs->is_object()) {
    auto list = runs->find("workflow_runs");
    if (list != runs->end() && list->is_array()) {
      for (const auto& entry : *list) {
        if (auto check = github_check_from_json(entry)) overview.checks.push_back(std::move(*check));
      }
    }
  }
  return overview;
}

}  // namespace zuvo::github
