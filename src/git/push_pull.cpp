/*
 * Pulls and pushes a folder's current branch, both behind one trust check that runs before the
 * token is read or git is started. Each asks git about the upstream, then hands its arguments to
 * git_with_github_token. A non-zero exit from that run is worded by push_pull_error.
 */
#include "git/push_pull.hpp"

#include <vector>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "db/github_token.hpp"
#include "git/remotes.hpp"
#include "git/repo.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

Status require_trust(RepoTrust trust) {
  if (trust == RepoTrust::Trusted) return {};
  return fail(CommandError::git(
      "Trust this folder to push and pull: they hand over your GitHub sign-in and run the repository's own "
      "remote settings."));
}

bool has_upstream(const fs::path& folder, RepoTrust trust) {
  return git_stdout(folder, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"}, trust).has_value();
}

}  // namespace

Result<fs::path> resolve_repo_argument(std::span<const fs::path> roots, const std::string& text, RepoTrust trust) {
  auto resolved = workspace::resolve_in_workspace(roots, text);
  if (resolved) return resolved;
  // A repository's top folder may lie above the workspace root, where the path rule refuses it:
  // with root /w/app inside repository /w, the text "/w" gives back /w/app.
  for (const auto& root : roots) {
    auto top = repo_root(root, trust);
    if (top && *top && workspace::path_text(**top) == text) return root;
  }
  return resolved;
}

Result<std::string> git_pull_in(const fs::path& folder, RepoTrust trust) {
  TRY(require_trust(trust));
  auto token = stored_github_token();
  if (!has_upstream(folder, trust)) return fail(CommandError::git("this branch has no upstream yet: push it first"));
  // With --ff-only git stops instead of creating a merge commit when both sides have new commits.
  const std::vector<std::string> args = {"pull", "--ff-only"};
  auto output = TRY(git_with_github_token(folder, args, token, trust));
  if (output.status != 0) return fail(push_pull_error(output.stderr_bytes, "the pull failed"));
  return std::string("Pulled");
}

Result<std::string> git_push_in(const fs::path& folder, RepoTrust trust) {
  TRY(require_trust(trust));
  auto token = stored_github_token();
  auto remote = TRY(upstream_remote(folder, trust));
  if (!remote) return fail(CommandError::git("this repository has no remote to push to yet"));
  auto head = TRY(git_stdout(folder, {"rev-parse", "--abbrev-ref", "HEAD"}, trust));
  auto branch = trimmed_text(head);
  // On a detached HEAD, --abbrev-ref prints the word HEAD in place of a branch name.
  if (branch == "HEAD") return fail(CommandError::git("not on a branch: check one out to push it"));
  std::vector<std::string> args = {"push"};
  // Naming the remote and branch gives the first push a target and records it as the upstream,
  // which git_pull_in requires.
  if (!has_upstream(folder, trust)) args.insert(args.end(), {"--set-upstream", *remote, branch});
  auto output = TRY(git_with_github_token(folder, args, token, trust));
  if (output.status != 0) return fail(push_pull_error(output.stderr_bytes, "the push failed"));
  return "Pushed " + branch + " to " + *remote;
}

}  // namespace zuvo::git
