#include "git/worktree_collect_index.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>

#include <fmt/format.h>

#include "common/try.hpp"
#include "git/nul_fields.hpp"
#include "git/worktree_index.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndexName = "zuvo-collect-index";
constexpr std::string_view kLockName = "zuvo-collect.lock";

struct Places {
  fs::path own;    // the worktree's index
  fs::path index;  // the one collections build in
  fs::path key;
};

Places places(const fs::path& git_dir) {
  auto index = git_dir / kIndexName;
  return {git_dir / "index", index, fs::path(index.string() + ".key")};
}

// Any write to the file, or a file put in its place, changes one of these (the change time cannot
// be set back by hand).
std::string fingerprint(const fs::path& file) {
  struct stat info{};
  if (::stat(file.c_str(), &info) != 0) return "none";
  return fmt::format("{} {} {} {}.{} {}.{}", info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
}

// What the collection index was seeded from and the state the last collection left it in.
struct Key {
  std::string head;
  std::string own;
  std::string index;
};

std::optional<Key> read_key(const fs::path& file) {
  std::ifstream in(file);
  Key key;
  if (!std::getline(in, key.head) || !std::getline(in, key.own) || !std::getline(in, key.index)) return std::nullopt;
  return key;
}

// Written beside and renamed into place, so a crash leaves the old key or the new one. A key that
// cannot be written only costs the next collection a fresh seed.
void write_key(const fs::path& file, const Key& key) {
  fs::path part(file.string() + ".part");
  {
    std::ofstream out(part, std::ios::trunc);
    out << key.head << '\n' << key.own << '\n' << key.index << '\n';
    if (!out.flush()) return;
  }
  std::error_code ignored;
  fs::rename(part, file, ignored);
}

GitEnvVar index_env(const fs::path& index) { return {"GIT_INDEX_FILE", index.string()}; }

// A copy of the worktree's index, or HEAD's tree when it has none, put in place the way git
// replaces an index: written to "<index>.lock" and renamed over it.
Status seed(const fs::path& worktree, const Places& at, RepoTrust trust) {
  fs::path lock(at.index.string() + ".lock");
  std::error_code error;
  // Left by a collection stopped part-way; the collect lock keeps every other user of it out.
  fs::remove(lock, error);
  if (copy_worktree_index(worktree, lock)) {
    fs::rename(lock, at.index, error);
    if (!error) return {};
  }
  std::error_code ignored;
  fs::remove(lock, ignored);
  fs::remove(at.index, ignored);
  return index_step(worktree, {"read-tree", "HEAD"}, index_env(at.index), trust);
}

// Index entries that the ignore rules exclude, in index order.
Result<std::string> ignored_entries(const fs::path& worktree, const fs::path& index, RepoTrust trust) {
  std::vector<std::string> args = {"ls-files", "-z", "--cached", "--ignored", "--exclude-standard"};
  auto output = TRY(require_success(run_git(worktree, args, trust, index_env(index))));
  return std::move(output.stdout_bytes);
}

bool present_file(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// `add -A` never adds an ignored file and drops every deleted one, so a kept index can differ from
// a fresh seed only in ignored entries: one the worktree's index holds that the kept index lost
// while the file was away, or one added before the rules ignored it. Alike when the kept index
// holds exactly the worktree index's ignored entries whose files are there.
bool same_ignored(const fs::path& worktree, std::string_view kept, std::string_view own) {
  auto kept_fields = nul_fields(kept);
  std::vector<std::string_view> expected;
  for (auto path : nul_fields(own)) {
    if (present_file(worktree / path)) expected.push_back(path);
  }
  return kept_fields == expected;
}

// The tree from the kept index; none when it may differ from a fresh seed's.
Result<std::optional<std::string>> tree_from_kept(const fs::path& worktree, const Places& at, RepoTrust trust) {
  auto own_ignored = std::async(std::launch::async, [&] { return ignored_entries(worktree, at.own, trust); });
  auto added = add_all_files(worktree, index_env(at.index), trust);
  auto own = own_ignored.get();
  if (!added) return fail(added.error());
  if (!own) return fail(own.error());
  auto kept_ignored = std::async(std::launch::async, [&] { return ignored_entries(worktree, at.index, trust); });
  auto tree = write_index_tree(worktree, index_env(at.index), trust);
  auto kept = kept_ignored.get();
  if (!tree) return fail(tree.error());
  if (!kept) return fail(kept.error());
  if (!same_ignored(worktree, *kept, *own)) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*tree));
}

}  // namespace

Result<std::optional<CollectLock>> lock_collection(const fs::path& worktree) {
  auto git_dir = linked_git_dir(worktree);
  if (!git_dir) return std::optional<CollectLock>();
  auto file = *git_dir / kLockName;
  platform::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return fail(CommandError::git(fmt::format("cannot open {}: {}", file.string(), std::strerror(errno))));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      return fail(CommandError::git(fmt::format("cannot lock {}: {}", file.string(), std::strerror(errno))));
    }
  }
  return std::optional<CollectLock>(CollectLock(std::move(fd)));
}

Result<std::string> collected_tree(const fs::path& worktree, std::string_view head, RepoTrust trust) {
  auto git_dir = linked_git_dir(worktree);
  if (!git_dir) return worktree_changes_tree(worktree, trust);
  const auto at = places(*git_dir);
  // Taken before the index is read, so a change made while this collection runs shows next time.
  Key now{std::string(head), fingerprint(at.own), {}};
  // Without an index of its own the worktree's entries are HEAD's, which the ignored-entry check
  // below cannot list: always seeded then.
  if (auto kept = read_key(at.key); kept && now.own != "none" && kept->head == now.head && kept->own == now.own &&
                                    kept->index == fingerprint(at.index)) {
    // A kept index git cannot read, or one that may differ, is seeded again below.
    if (auto tree = tree_from_kept(worktree, at, trust); tree && *tree) {
      now.index = fingerprint(at.index);
      write_key(at.key, now);
      return std::move(**tree);
    }
  }
  std::error_code ignored;
  fs::remove(at.key, ignored);
  TRY(seed(worktree, at, trust));
  TRY(add_all_files(worktree, index_env(at.index), trust));
  auto tree = write_index_tree(worktree, index_env(at.index), trust);
  if (!tree) return fail(tree.error());
  now.index = fingerprint(at.index);
  write_key(at.key, now);
  return tree;
}

}  // namespace zuvo::git
