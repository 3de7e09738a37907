#include "agents/launch_worktree.hpp"

#include "common/text.hpp"
#include "git/repo.hpp"
#include "git/worktree_entry.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_records.hpp"
#include "workspace/paths.hpp"

namespace zuvo::agents {

namespace fs = std::filesystem;

namespace {

// Whole components: `path` is `folder` or lies below it.
bool lies_in(const fs::path& path, const fs::path& folder) {
  auto key = git::path_key(folder);
  auto inner = git::path_key(path);
  return inner == key || inner.starts_with(key == "/" ? key : key + "/");
}

}  // namespace

Result<fs::path> launch_worktree_folder(const LaunchContext& launch, std::string_view id,
                                        const std::optional<roster::AgentProfile>& profile) {
  if (auto valid = git::validate_worktree_id(id); !valid) return fail(valid.error());
  auto roots = launch.workspace.require_roots();
  if (!roots) return fail(roots.error());
  if (!launch.db) return fail(CommandError::internal("the database is not open"));
  Result<git::Worktree> row = [&] {
    auto locked = launch.db->lock();
    return git::worktree_by_id(*locked, id);
  }();
  if (!row) return fail(row.error());
  if (row->state != "active") return fail(CommandError::conflict("worktree " + std::string(id) + " was removed"));

  // Only a listing runs here: the repository's own programs stay off.
  const auto trust = git::RepoTrust::Untrusted;
  auto repo = git::repo_root(roots->front(), trust);
  if (!repo) return fail(repo.error());
  if (!*repo) return fail(CommandError::invalid_input("the open folder is not a git repository"));
  // Byte for byte: a folder differing only in case is another repository here.
  if (git::path_key(**repo) != git::path_key(row->repo_root)) {
    return fail(CommandError::outside_workspace("worktree " + std::string(id) + " belongs to another repository"));
  }
  std::error_code error;
  if (!fs::is_directory(row->path, error)) {
    return fail(CommandError::not_found("the worktree folder " + row->path + " is gone"));
  }
  auto entries = git::git_worktree_list(**repo, trust);
  if (!entries) return fail(entries.error());
  auto real = fs::canonical(row->path, error);
  if (error) return fail(io_error_at(error, row->path));
  const auto* entry = git::worktree_entry_at(*entries, real);
  if (!entry || entry->branch != row->branch) {
    return fail(CommandError::conflict(row->path + " is no longer the worktree ZUVOFORGE created on " + row->branch));
  }

  fs::path folder = real;
  if (lies_in(roots->front(), **repo) && git::path_key(roots->front()) != git::path_key(**repo)) {
    auto inner = real / roots->front().lexically_relative(**repo);
    if (fs::is_directory(inner, error)) folder = git::canonical_or_self(inner);
  }
  if (profile && !profile->folder.empty()) {
    auto own = fs::canonical(folder / profile->folder, error);
    if (error) {
      return fail(CommandError::not_found(profile->name + "'s folder " + quoted_text(profile->folder) +
                                          " does not exist in the worktree"));
    }
    if (!lies_in(own, folder)) return fail(CommandError::outside_workspace(profile->folder));
    folder = own;
  }
  return folder;
}

}  // namespace zuvo::agents
