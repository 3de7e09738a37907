#include "git/worktree_index.hpp"

#include <fstream>

#include "platform/random.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

// The worktree's own index, from the "gitdir: " line of its .git file; none for anything else.
std::optional<fs::path> own_index(const fs::path& worktree) {
  std::ifstream in(worktree / ".git");
  std::string line;
  if (!in || !std::getline(in, line) || !line.starts_with("gitdir: ")) return std::nullopt;
  fs::path gitdir(line.substr(8));
  if (gitdir.is_relative()) gitdir = worktree / gitdir;
  return gitdir / "index";
}

Status git_step(const fs::path& worktree, std::vector<std::string> args, const TempIndex& index, RepoTrust trust) {
  auto output = require_success(run_git(worktree, args, trust, index.env()));
  if (!output) return fail(output.error());
  return {};
}

}  // namespace

TempIndex::TempIndex() : path_(fs::temp_directory_path() / ("zuvo-index-" + platform::random_uuid_hex())) {}

TempIndex::~TempIndex() {
  std::error_code ignored;
  fs::remove(path_, ignored);
  fs::remove(fs::path(path_.string() + ".lock"), ignored);
}

Status fill_from_worktree(const TempIndex& index, const fs::path& worktree, RepoTrust trust) {
  bool seeded = false;
  if (auto own = own_index(worktree)) {
    std::error_code copied;
    fs::copy_file(*own, index.path(), copied);
    // The copy keeps the original's time: git trusts an entry's stat data only when the file is
    // older than the index, and a fresh time would hide edits made in the index's last second.
    if (!copied) fs::last_write_time(index.path(), fs::last_write_time(*own, copied), copied);
    seeded = !copied;
  }
  if (!seeded) {
    if (auto read = git_step(worktree, {"read-tree", "HEAD"}, index, trust); !read) return read;
  }
  return git_step(worktree, {"add", "-A", "--ignore-errors", "--", "."}, index, trust);
}

Result<std::string> worktree_changes_tree(const fs::path& worktree, RepoTrust trust) {
  TempIndex index;
  if (auto filled = fill_from_worktree(index, worktree, trust); !filled) return fail(filled.error());
  std::vector<std::string> args = {"write-tree"};
  auto tree = git_stdout(worktree, args, trust, index.env());
  if (!tree) return fail(tree.error());
  return trim_text(*tree);
}

}  // namespace zuvo::git
