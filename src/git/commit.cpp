#include "git/commit.hpp"

#include <vector>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "git/repo.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

std::string commit_first_line(std::string_view message) {
  auto end = message.find('\n');
  if (end == std::string_view::npos) return std::string(message);
  auto line = message.substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

Result<std::string> git_commit_in(const fs::path& folder, const std::string& message, bool amend, RepoTrust trust) {
  const bool blank = trimmed_text(message).empty();
  if (blank && !amend) return fail(CommandError::invalid_input("commit message is empty"));
  auto root = TRY(require_repo_root(folder, trust));
  std::vector<std::string> args = {"commit", "--quiet"};
  if (blank) {
    args.emplace_back("--no-edit");
  } else {
    args.emplace_back("-m");
    args.push_back(message);
  }
  if (amend) args.emplace_back("--amend");
  TRY(require_success(run_git_timeout(root, args, kGitLongTimeoutSecs, trust)));
  auto hash = TRY(git_stdout(root, {"rev-parse", "--short", "HEAD"}, trust));
  return trimmed_text(hash);
}

Status git_init_in(const fs::path& folder, RepoTrust trust) {
  TRY(git_stdout(folder, {"init", "--quiet"}, trust));
  return {};
}

}  // namespace zuvo::git
