/*
 * Answers questions about commits by running git in a folder and reading its exit status or
 * output, and writes commit objects. Single checks tell a plain no from a git that could not run.
 * The batch query puts the full ids into one rev-list run and parses a line per commit, and the
 * tree-only query is a projection of it. No state is kept between calls.
 */
#include "git/worktree_commits.hpp"

#include <algorithm>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

// The "^{commit}" suffix makes git peel a tag to its commit, so a tag name counts as present here,
// unlike in present_commits. Any non-zero exit reads as false; an error comes back just when
// run_git itself fails.
Result<bool> commit_presence(const fs::path& folder, std::string_view revision, RepoTrust trust) {
  if (revision.empty()) return false;
  std::vector<std::string> args = {"cat-file", "-e", std::string(revision) + "^{commit}"};
  auto output = TRY(run_git(folder, args, trust));
  return output.status == 0;
}

// Folds a git that could not run into false; call commit_presence where that differs from an
// absent commit.
bool commit_exists(const fs::path& folder, std::string_view revision, RepoTrust trust) {
  auto present = commit_presence(folder, revision, trust);
  return present && *present;
}

namespace {

// Accepts the lowercase hex of a SHA-1 (40) or SHA-256 (64) id, so branch names, ranges and
// abbreviated ids never reach rev-list.
bool is_object_name(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

Result<std::map<std::string, CommitShape>> present_commits(const fs::path& folder,
                                                           std::span<const std::string> commits, RepoTrust trust) {
  std::vector<std::string> args = {"rev-list", "--no-walk=unsorted", "--ignore-missing", "--no-commit-header",
                                   "--format=%H %T %P", "--end-of-options"};
  const auto fixed = args.size();
  for (const auto& commit : commits) {
    if (is_object_name(commit)) args.push_back(commit);
  }
  std::map<std::string, CommitShape> found;
  // With no revision left to ask about, rev-list would fail with its usage text, so the answer is
  // an empty map.
  if (args.size() == fixed) return found;
  auto output = TRY(require_success(run_git(folder, args, trust)));
  std::string_view rest = output.stdout_bytes;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::vector<std::string> words;
    while (!line.empty()) {
      auto space = line.find(' ');
      // A root commit prints "H T " with nothing after the last space: the words are H and T, and
      // its parents stay empty.
      if (space != 0) words.emplace_back(line.substr(0, space));
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    if (words.size() < 2) continue;
    // A tag given by its id comes back as the commit it names, which is not what was asked.
    if (std::ranges::find(commits, words[0]) == commits.end()) continue;
    found.emplace(words[0], CommitShape{words[1], {words.begin() + 2, words.end()}});
  }
  return found;
}

Result<std::map<std::string, std::string>> present_commit_trees(const fs::path& folder,
                                                                std::span<const std::string> commits, RepoTrust trust) {
  auto found = TRY(present_commits(folder, commits, trust));
  std::map<std::string, std::string> trees;
  for (auto& [commit, shape] : found) trees.emplace(commit, std::move(shape.tree));
  return trees;
}

Result<bool> is_ancestor(const fs::path& folder, std::string_view ancestor, std::string_view descendant,
                         RepoTrust trust) {
  std::vector<std::string> args = {"merge-base", "--is-ancestor", std::string(ancestor), std::string(descendant)};
  auto output = TRY(run_git(folder, args, trust));
  // merge-base exits 0 for yes and 1 for no; any other status, as for an unknown commit, is an
  // error and must not read as "not an ancestor".
  if (output.status == 0) return true;
  if (output.status == 1) return false;
  return fail(CommandError::git(trimmed_text(output.stderr_bytes)));
}

Result<std::string> commit_tree(const fs::path& folder, std::string_view tree, std::span<const std::string> parents,
                                std::string_view message, RepoTrust trust) {
  std::vector<std::string> args = {"commit-tree", std::string(tree), "-m", std::string(message)};
  // The order of `parents` becomes the commit's parent order, so the first one is what
  // first-parent history follows.
  for (const auto& parent : parents) {
    args.emplace_back("-p");
    args.push_back(parent);
  }
  const GitEnvVar identity[] = {{"GIT_AUTHOR_NAME", std::string(kProgramCommitName)},
                      {"GIT_AUTHOR_EMAIL", std::string(kProgramCommitEmail)},
                      {"GIT_COMMITTER_NAME", std::string(kProgramCommitName)},
                      {"GIT_COMMITTER_EMAIL", std::string(kProgramCommitEmail)}};
  auto output = TRY(require_success(run_git_env(folder, args, trust, identity)));
  return trimmed_text(repair_utf8(output.stdout_bytes));
}

}  // namespace zuvo::git
