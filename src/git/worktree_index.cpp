/*
 * Builds a git tree from a worktree's files: pick a temporary index path, fill the index there,
 * write it out as a tree. Each git step receives the index path through its environment, so the
 * TempIndex must outlive them all; its destructor removes the file.
 */
#include "git/worktree_index.hpp"

#include <fstream>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "platform/random.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

// In a main worktree .git is a folder, so no line can be read from it and the result is none.
std::optional<fs::path> linked_git_dir(const fs::path& worktree) {
  std::ifstream in(worktree / ".git");
  std::string line;
  if (!in || !std::getline(in, line) || !line.starts_with("gitdir: ")) return std::nullopt;
  fs::path git_dir(line.substr(8));
  // A relative path in the .git file counts from the worktree, not from the process's current
  // folder.
  if (git_dir.is_relative()) git_dir = worktree / git_dir;
  return git_dir;
}

TempIndex::TempIndex() : path_(fs::temp_directory_path() / ("zuvo-index-" + platform::random_uuid_hex())) {}

TempIndex::~TempIndex() {
  std::error_code ignored;
  fs::remove(path_, ignored);
  // Git writes an index through a ".lock" file beside it, which a git that was killed can leave
  // behind.
  fs::remove(fs::path(path_.string() + ".lock"), ignored);
}

bool copy_worktree_index(const fs::path& worktree, const fs::path& to) {
  auto git_dir = linked_git_dir(worktree);
  if (!git_dir) return false;
  auto own = *git_dir / "index";
  std::error_code error;
  fs::copy_file(own, to, error);
  // The copy keeps the original's time: git trusts an entry's stat data only when the file is
  // older than the index, and a fresh time would hide edits made in the index's last second.
  if (!error) fs::last_write_time(to, fs::last_write_time(own, error), error);
  return !error;
}

Status index_step(const fs::path& worktree, std::vector<std::string> args, const GitEnvVar& index, RepoTrust trust) {
  TRY(require_success(run_git(worktree, args, trust, index)));
  return {};
}

Status add_all_files(const fs::path& worktree, const GitEnvVar& index, RepoTrust trust) {
  return index_step(worktree, {"add", "-A", "--ignore-errors", "--", "."}, index, trust);
}

Result<std::string> write_index_tree(const fs::path& worktree, const GitEnvVar& index, RepoTrust trust) {
  std::vector<std::string> args = {"write-tree"};
  auto tree = TRY(git_stdout(worktree, args, trust, index));
  return trimmed_text(tree);
}

Status fill_from_worktree(const TempIndex& index, const fs::path& worktree, RepoTrust trust) {
  if (!copy_worktree_index(worktree, index.path())) {
    // Starting from HEAD keeps files that are tracked despite the ignore rules; `add -A` on an
    // empty index would leave them out.
    TRY(index_step(worktree, {"read-tree", "HEAD"}, index.env(), trust));
  }
  return add_all_files(worktree, index.env(), trust);
}

Result<std::string> worktree_changes_tree(const fs::path& worktree, RepoTrust trust) {
  TempIndex index;
  TRY(fill_from_worktree(index, worktree, trust));
  return write_index_tree(worktree, index.env(), trust);
}

}  // namespace zuvo::git
