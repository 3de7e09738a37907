/*
 * Changes the index or the working tree for a set of workspace paths. Staging, unstaging and the
 * tracked half of a discard first turn their paths into a Target, then run one git command at the
 * repository's top with all pathspecs appended. Untracked entries never reach git: they are
 * resolved one by one and moved to the trash.
 */
#include "git/staging.hpp"

#include <vector>

#include "common/try.hpp"
#include "filesystem/trash.hpp"
#include "git/git_paths.hpp"
#include "git/repo.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

// The repository of the first path and the pathspecs of all of them; nothing is run that changes
// anything before every path has been checked.
struct Target {
  fs::path root;
  std::vector<std::string> pathspecs;
};

Result<Target> target_repository(std::span<const fs::path> roots, std::span<const std::string> paths,
                                  RepoTrust trust) {
  auto resolved = TRY(resolve_git_paths(roots, paths));
  const auto& first = resolved.front();
  auto folder = owning_folder(first);
  auto root = repo_root(folder, trust);
  // Two outcomes are kept apart: a failed look-up is returned at once, while an empty optional
  // means no repository was found and lets the search go on.
  if (!root) return fail(root.error());
  // A repository's own top folder (a root given whole) lies in no repository by its parent.
  std::error_code ignored;
  // symlink_status does not follow links, so a link to a folder is not searched as a repository of
  // its own.
  if (!*root && fs::is_directory(fs::symlink_status(first, ignored))) {
    root = repo_root(first, trust);
    if (!root) return fail(root.error());
  }
  if (!*root) return fail(not_a_repository_error(folder));
  auto pathspecs = TRY(literal_pathspecs(**root, resolved));
  return Target{std::move(**root), std::move(pathspecs)};
}

// The caller's arguments end with "--", so the pathspecs appended here cannot be read as options.
Status run_on(const Target& target, std::vector<std::string> args, RepoTrust trust) {
  args.insert(args.end(), target.pathspecs.begin(), target.pathspecs.end());
  TRY(require_success(run_git(target.root, args, trust)));
  return {};
}

}  // namespace

Status git_stage_paths(std::span<const fs::path> roots, std::span<const std::string> paths, RepoTrust trust) {
  auto target = TRY(target_repository(roots, paths, trust));
  return run_on(target, {"add", "-A", "--"}, trust);
}

Status git_unstage_paths(std::span<const fs::path> roots, std::span<const std::string> paths, RepoTrust trust) {
  auto target = TRY(target_repository(roots, paths, trust));
  auto has_commit = TRY(has_head_commit(target.root, trust));
  // restore --staged copies from HEAD, which does not exist before the first commit; there,
  // dropping the index entries is the equivalent.
  if (has_commit) return run_on(target, {"restore", "--staged", "--"}, trust);
  return run_on(target, {"rm", "--cached", "-r", "--quiet", "--"}, trust);
}

Status git_discard_paths(std::span<const fs::path> roots, std::span<const std::string> tracked,
                         std::span<const std::string> untracked, RepoTrust trust) {
  // With no tracked paths there is no first path to find a repository from, so git is skipped.
  if (!tracked.empty()) {
    auto target = TRY(target_repository(roots, tracked, trust));
    TRY(run_on(target, {"restore", "--worktree", "--"}, trust));
  }
  for (const auto& text : untracked) {
    auto path = TRY(workspace::resolve_in_workspace_nofollow(roots, text));
    // Checked on the resolved path, whatever spelling the caller used, because trashing a root
    // would take the whole workspace folder with it.
    if (workspace::is_root(roots, path)) return fail(CommandError::invalid_input("cannot discard a workspace root"));
    TRY(filesystem::move_to_trash(path));
  }
  return {};
}

}  // namespace zuvo::git
