#include "git/worktree_commits.hpp"

#include "common/utf8.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

Result<bool> commit_presence(const fs::path& folder, std::string_view revision, RepoTrust trust) {
  if (revision.empty()) return false;
  std::vector<std::string> args = {"cat-file", "-e", std::string(revision) + "^{commit}"};
  auto output = run_git(folder, args, trust);
  if (!output) return fail(output.error());
  return output->status == 0;
}

bool commit_exists(const fs::path& folder, std::string_view revision, RepoTrust trust) {
  auto present = commit_presence(folder, revision, trust);
  return present && *present;
}

Result<bool> is_ancestor(const fs::path& folder, std::string_view ancestor, std::string_view descendant,
                         RepoTrust trust) {
  std::vector<std::string> args = {"merge-base", "--is-ancestor", std::string(ancestor), std::string(descendant)};
  auto output = run_git(folder, args, trust);
  if (!output) return fail(output.error());
  if (output->status == 0) return true;
  if (output->status == 1) return false;
  return fail(CommandError::git(trim_text(output->stderr_bytes)));
}

Result<std::string> commit_tree(const fs::path& folder, std::string_view tree, std::span<const std::string> parents,
                                std::string_view message, RepoTrust trust) {
  std::vector<std::string> args = {"commit-tree", std::string(tree), "-m", std::string(message)};
  for (const auto& parent : parents) {
    args.emplace_back("-p");
    args.push_back(parent);
  }
  const GitEnvVar identity[] = {{"GIT_AUTHOR_NAME", std::string(kProgramCommitName)},
                      {"GIT_AUTHOR_EMAIL", std::string(kProgramCommitEmail)},
                      {"GIT_COMMITTER_NAME", std::string(kProgramCommitName)},
                      {"GIT_COMMITTER_EMAIL", std::string(kProgramCommitEmail)}};
  auto output = require_success(run_git_env(folder, args, trust, identity));
  if (!output) return fail(output.error());
  return trim_text(repair_utf8(output->stdout_bytes));
}

}  // namespace zuvo::git
