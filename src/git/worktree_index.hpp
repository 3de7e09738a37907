// A throw-away index in the temporary folder, filled from a worktree's current files, so that the
// worktree's own index is never written. Seeded from a byte copy of that index when there is one:
// its stat data spares git re-hashing unchanged files and its cached trees spare rebuilding
// unchanged folders; `add -A` then makes every entry match the files, so the tree comes out the
// same as from HEAD (a file staged by hand despite the ignore rules stays in, as in a commit).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

class TempIndex {
 public:
  // "zuvo-index-<32 hex digits>" in the temporary folder; git creates the file.
  TempIndex();
  ~TempIndex();
  TempIndex(const TempIndex&) = delete;
  TempIndex& operator=(const TempIndex&) = delete;

  const std::filesystem::path& path() const { return path_; }
  GitEnvVar env() const { return {"GIT_INDEX_FILE", path_.string()}; }

 private:
  std::filesystem::path path_;
};

// A linked worktree's own git folder, from the "gitdir: " line of its .git file; none for anything
// else.
std::optional<std::filesystem::path> linked_git_dir(const std::filesystem::path& worktree);

// A byte copy of the linked worktree's index at `to`, with the original's modification time; false
// when there is none or it cannot be copied.
bool copy_worktree_index(const std::filesystem::path& worktree, const std::filesystem::path& to);

// One git step in the worktree with `index` as GIT_INDEX_FILE.
Status index_step(const std::filesystem::path& worktree, std::vector<std::string> args, const GitEnvVar& index,
                  RepoTrust trust);
// Every addition, change and deletion of the worktree's files into the index (ignored files stay
// out unless already in it).
Status add_all_files(const std::filesystem::path& worktree, const GitEnvVar& index, RepoTrust trust);
Result<std::string> write_index_tree(const std::filesystem::path& worktree, const GitEnvVar& index, RepoTrust trust);

// The worktree's index (HEAD's tree when it has none) plus every addition, change and deletion of
// its files (ignored files stay out unless already tracked).
Status fill_from_worktree(const TempIndex& index, const std::filesystem::path& worktree, RepoTrust trust);

// The tree of the worktree's current files.
Result<std::string> worktree_changes_tree(const std::filesystem::path& worktree, RepoTrust trust);

}  // namespace zuvo::git
