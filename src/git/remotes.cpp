/*
 * Picks a branch's remote, reads its URL and decides from the URL's prefix whether git gets the
 * GitHub token. git_with_github_token ties these together: with a token and a matching URL it adds
 * the credential settings and puts the token in the child's environment, else it runs the
 * arguments as given. push_pull_error turns the standard error of a failed run into one message.
 */
#include "git/remotes.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "common/text.hpp"
#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

bool holds_any(std::string_view text, std::span<const std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](auto needle) { return text.find(needle) != text.npos; });
}

}  // namespace

Result<std::optional<std::string>> upstream_remote(const fs::path& folder, RepoTrust trust) {
  if (auto upstream = git_stdout(folder, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"}, trust)) {
    auto text = trimmed_text(*upstream);
    // An upstream reads like "origin/feature/x", so cutting at the first slash leaves "origin"
    // even when the branch name has slashes. One without a slash, such as a local branch, falls
    // through to the remote list.
    if (auto slash = text.find('/'); slash != std::string::npos) return text.substr(0, slash);
  }
  auto listed = TRY(git_stdout(folder, {"remote"}, trust));
  std::optional<std::string> first;
  for (auto line : split_lines(listed)) {
    auto name = trimmed_text(line);
    if (name.empty()) continue;
    // This wins over list order: with "backup" listed before "origin", "backup" is only held in
    // `first`.
    if (name == "origin") return name;
    if (!first) first = std::move(name);
  }
  return first;
}

Result<std::optional<std::string>> remote_url(const fs::path& folder, RepoTrust trust) {
  auto remote = TRY(upstream_remote(folder, trust));
  if (!remote) return std::nullopt;
  // get-url prints the fetch URL with insteadOf rewrites applied, not the raw configured text.
  auto url = git_stdout(folder, {"remote", "get-url", *remote}, trust);
  if (!url) return std::nullopt;
  return trimmed_text(*url);
}

// The prefix ends in a slash, so a longer host name that starts with the same letters does not
// match. Case counts, and SSH forms do not match.
bool takes_github_token(std::string_view url) {
  return trimmed_text(url).starts_with(kGitHubWebPrefix);
}

std::vector<std::string> github_credential_args() {
  std::string key = "credential.";
  key.append(kGitHubWebPrefix.substr(0, kGitHubWebPrefix.size() - 1));
  // The first -c sets this key to nothing, which makes git forget the helpers configured before
  // it; the second adds the one to ask. Swapped, the new helper would be cleared as well.
  key += ".helper=";
  // The helper names the variable; git's shell expands it in the child, so the value never
  // appears in an argument.
  return {"-c", key, "-c",
          key + "!f() { echo username=x-access-token; echo \"password=$" + std::string(kTokenVariable) + "\"; }; f"};
}

Result<GitOutput> git_with_github_token(const fs::path& folder, std::span<const std::string> args,
                                        const std::optional<std::string>& token, RepoTrust trust) {
  auto url = TRY(remote_url(folder, trust));
  if (token && takes_github_token(url.value_or(""))) {
    auto full = github_credential_args();
    // -c is an option of git itself, so it must stand before the subcommand in `args`.
    full.insert(full.end(), args.begin(), args.end());
    return run_git_timeout(folder, full, kGitLongTimeoutSecs, trust, GitEnvVar{std::string(kTokenVariable), *token});
  }
  return run_git_timeout(folder, args, kGitLongTimeoutSecs, trust);
}

CommandError push_pull_error(std::string_view stderr_bytes, std::string_view fallback) {
  static constexpr std::array<std::string_view, 3> kRejected = {"non-fast-forward", "fetch first", "[rejected]"};
  // git's own words for a refused sign-in; a bare "403" could be part of an abbreviated hash.
  static constexpr std::array<std::string_view, 5> kSignIn = {"authentication failed", "could not read username",
                                                              "permission denied (publickey", "http 403",
                                                              "returned error: 403"};
  static constexpr std::array<std::string_view, 3> kDiverged = {"not possible to fast-forward", "diverging",
                                                                "divergent"};
  auto text = repair_utf8(stderr_bytes);
  // Matching uses a lowered copy, so the phrases above must be lower case; the fallback message is
  // taken from `text` in its own case.
  auto lower = ascii_lower(text);
  // The lists are tried in order, so text that matches several gets the advice to pull first.
  if (holds_any(lower, kRejected)) return CommandError::git("The remote has commits you do not have. Pull first.");
  if (holds_any(lower, kSignIn)) {
    return CommandError::git("The remote did not accept your sign-in. Connect GitHub, or set up credentials for it.");
  }
  if (holds_any(lower, kDiverged)) {
    return CommandError::git(
        "Your commits and the remote's have gone apart: this needs a merge or a rebase in a terminal.");
  }
  auto lines = split_lines(text);
  // Read from the end: in "fatal: a" followed by blank lines, the blanks are passed over and
  // "fatal: a" becomes the message.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    auto trimmed = trimmed_text(*line);
    if (!trimmed.empty()) return CommandError::git(std::move(trimmed));
  }
  return CommandError::git(trimmed_text(fallback));
}

}  // namespace zuvo::git
