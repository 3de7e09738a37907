// GitHub: device sign-in, the connection, the user's repositories, disconnecting, and the overview
// of the repository behind the workspace's upstream remote.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "filesystem/open_external.hpp"
#include "git/push_pull.hpp"
#include "git/remotes.hpp"
#include "github/client_id.hpp"
#include "github/connection.hpp"
#include "github/device_flow.hpp"
#include "github/overview.hpp"
#include "workspace/trust.hpp"

namespace zuvo::commands {

namespace {

// The GitHub operations answer a text for the user on failure; the commands send it as InvalidInput.
template <typename T>
Reply invalid_on_failure(std::expected<T, std::string> result) {
  return reply(with_kind(std::move(result), CommandError::invalid_input));
}

Reply github_connect_start(CommandContext& ctx) {
  auto& sign_in = ctx.state().github_sign_in;
  // The answer names the page too, so a browser that does not open is not a failure.
  auto open_page = [](const std::string& url) { (void)filesystem::open_in_browser(url); };
  return invalid_on_failure(github::github_device_code_request(sign_in, github::github_client_id(), open_page));
}

Reply github_connect_wait(CommandContext& ctx) {
  auto& sign_in = ctx.state().github_sign_in;
  github::SteadyPollClock clock;
  return invalid_on_failure(github::github_device_poll(sign_in, github::github_client_id(), clock));
}

Reply github_connect_cancel(CommandContext& ctx) {
  ctx.state().github_sign_in.cancel();
  return Reply::success();
}

Reply github_connection(CommandContext&) {
  return Reply::success(github::github_user_login(github::client_id_configured(github::github_client_id())));
}

Reply github_repos(CommandContext&) {
  return invalid_on_failure(github::github_repos());
}

Reply github_disconnect(CommandContext&) { return reply(github::github_disconnect()); }

// The GitHub repository behind the upstream remote of the repository `repoRoot` names; null when
// the remote is not on GitHub.
Reply github_overview(CommandContext& ctx) {
  auto repo_root = ctx.arg<std::string>("repoRoot");
  auto& state = ctx.state();
  auto roots = TRY(state.workspace.require_roots());
  // git reads the repository's own configuration to find the remote; an untrusted folder runs none
  // of the programs it names.
  auto trust = workspace::workspace_trust(state.workspace, *state.db) == workspace::WorkspaceTrust::Trusted
                   ? git::RepoTrust::Trusted
                   : git::RepoTrust::Untrusted;
  auto folder = TRY(git::resolve_repo_argument(roots, repo_root, trust));
  auto address = TRY(git::remote_url(folder, trust));
  auto overview = TRY(github::github_overview_of(address));
  if (!overview) return Reply::success(nullptr);
  return Reply::success(*overview);
}

}  // namespace

std::span<const Binding> github_commands() {
  static const Binding bindings[] = {
      {"github_connect_cancel", github_connect_cancel}, {"github_connect_start", github_connect_start},
      {"github_connect_wait", github_connect_wait},     {"github_connection", github_connection},
      {"github_disconnect", github_disconnect},         {"github_overview", github_overview},
      {"github_repos", github_repos},
  };
  return bindings;
}

}  // namespace zuvo::commands
