/*
 * Tests status reading at two levels. The first test feeds parse_status hand-written NUL-separated
 * records and compares the whole answer as JSON text. The second builds real repositories with
 * shell commands and reads them through git_status_read and git_status_all. Its parts run in order
 * on shared state: later parts reuse the repositories made earlier, and one status variable is
 * assigned again for each read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "git/status.hpp"
#include "git_fixture.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::git {
namespace {

namespace fs = std::filesystem;
using testing::must;
using testing::put;

// ordered_json keeps keys in the order they were added, so comparing this text pins the field
// order as well as the values.
std::string dump(const GitStatus& status) { return nlohmann::ordered_json(status).dump(); }

TEST(GitStatusParse, RecordsAndHeaders) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string output;
    std::string json;
  };
  // The s suffix keeps the embedded NULs: built from a plain literal, the string would stop at the
  // first one. "1\0" stands in a literal of its own because "\01" would be read as one octal
  // escape. In the long case the first rename takes the next record, old.txt, as its origPath,
  // while the last has no record after it and gets null. A bare "1" still yields an entry with an
  // empty path, and "! ignored" yields none.
  const std::vector<Case> cases = {
      {"empty", "", R"({"repoRoot":"/r","branch":null,"detached":false,"headOid":null,"upstream":null,"ahead":0,"behind":0,"files":[]})"},
      {"headers, repeated and odd",
       "# branch.oid (initial)\0# branch.head main\0# branch.head dev\0# branch.upstream origin/dev\0"
       "# branch.ab +3 -1\0# other x\0#nospace\0"s,
       R"({"repoRoot":"/r","branch":"dev","detached":false,"headOid":null,"upstream":"origin/dev","ahead":3,"behind":1,"files":[]})"},
      {"detached", "# branch.oid abc\0# branch.head (detached)\0"s,
       R"({"repoRoot":"/r","branch":null,"detached":true,"headOid":"abc","upstream":null,"ahead":0,"behind":0,"files":[]})"},
      {"bad counts", "# branch.ab ++2 -x  +99999999999\0"s,
       R"({"repoRoot":"/r","branch":null,"detached":false,"headOid":null,"upstream":null,"ahead":0,"behind":0,"files":[]})"},
      {"ordinary with spaces, rename, untracked, unmerged, short",
       "1 .M N... 100644 100644 100644 aaa bbb src/a b.txt\0"
       "2 R. N... 100644 100644 100644 aaa bbb R100 new.txt\0old.txt\0"
       "? dir/x\\y.txt\0u UU N... 1 2 3 4 a b c both.txt\0! ignored\0" "1\0"
       "2 R. N... 1 2 3 a b R100 last.txt\0"s,
       R"({"repoRoot":"/r","branch":null,"detached":false,"headOid":null,"upstream":null,"ahead":0,"behind":0,"files":[)"
       R"({"path":"/r/src/a b.txt","origPath":null,"index":".","worktree":"M","untracked":false,"conflicted":false},)"
       R"({"path":"/r/new.txt","origPath":"/r/old.txt","index":"R","worktree":".","untracked":false,"conflicted":false},)"
       R"({"path":"/r/dir/x\\y.txt","origPath":null,"index":".","worktree":"?","untracked":true,"conflicted":false},)"
       R"({"path":"/r/both.txt","origPath":null,"index":"U","worktree":"U","untracked":false,"conflicted":true},)"
       R"({"path":"/r/","origPath":null,"index":".","worktree":".","untracked":false,"conflicted":false},)"
       R"({"path":"/r/last.txt","origPath":null,"index":"R","worktree":".","untracked":false,"conflicted":false}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(parse_status("/r", c.output)), c.json) << c.name;
}

// Members are built in the order declared, so tmp must stay above base. The path is made canonical
// because git reports resolved paths, and a temporary folder reached through a symlink would not
// compare equal.
struct StatusRepos : ::testing::Test {
  testing::GitIdentity identity;
  testing::TempFolder tmp;
  fs::path base = fs::canonical(tmp.path());
};

// The pointer leads into status.files, so it holds only until that status is assigned again; null
// means no entry has exactly this absolute path.
const GitFileStatus* find(const GitStatus& status, const std::string& path) {
  auto it = std::find_if(status.files.begin(), status.files.end(), [&](auto& f) { return f.path == path; });
  return it == status.files.end() ? nullptr : &*it;
}

TEST_F(StatusRepos, RealRepositories) {
  // Unborn branch.
  auto unborn = base / "unborn";
  testing::make_repo(unborn, false);
  auto status = git_status_read(unborn, RepoTrust::Trusted);
  ASSERT_TRUE(status) << status.error().message();
  // HEAD already names a branch before the first commit, so the name is known while head_oid is
  // still null.
  EXPECT_EQ(status->branch, "main");
  EXPECT_FALSE(status->head_oid);
  EXPECT_FALSE(status->detached);

  // Ahead and behind a bare remote, names with spaces, a newline and a backslash, untracked folders.
  auto bare = base / "remote.git";
  must(base, "git init -q --bare -b main remote.git");
  auto repo = base / "repo";
  testing::make_repo(repo);
  // The clone pushes b, which puts repo 1 behind; c and d are committed only here, which puts it 2
  // ahead. The fetch matters because status counts against the local origin/main ref and does not
  // contact the remote.
  must(repo, "git remote add origin ../remote.git && git push -q -u origin main 2>/dev/null && "
             "git clone -q ../remote.git ../other && cd ../other && echo b > b.txt && git add b.txt && "
             "git commit -qm b && git push -q && cd ../repo && git fetch -q && "
             "echo c > c.txt && git add c.txt && git commit -qm c && echo d > d.txt && git add d.txt && git commit -qm d");
  put(repo / "new dir" / "deep" / "with space.txt", "x");
  put(repo / "line\nbreak.txt", "x");
  put(repo / "back\\slash.txt", "x");
  // git mv stages the move, so the rename shows in the index column.
  must(repo, "git mv a.txt renamed.txt");
  // Reading from a subfolder must still report the repository's root and files outside that
  // subfolder.
  status = git_status_read(repo / "new dir", RepoTrust::Trusted);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->repo_root, repo.string());
  EXPECT_EQ(status->upstream, "origin/main");
  EXPECT_EQ(status->ahead, 2u);
  EXPECT_EQ(status->behind, 1u);
  auto renamed = find(*status, (repo / "renamed.txt").string());
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->orig_path, (repo / "a.txt").string());
  EXPECT_EQ(renamed->index, U'R');
  EXPECT_FALSE(find(*status, (repo / "a.txt").string()));
  // Each untracked file is expected by its own path, not folded into an entry for "new dir/".
  for (auto name : {"new dir/deep/with space.txt", "line\nbreak.txt", "back\\slash.txt"}) {
    auto file = find(*status, (repo / name).string());
    ASSERT_TRUE(file) << name;
    EXPECT_TRUE(file->untracked);
    EXPECT_EQ(file->worktree, U'?');
  }

  // Detached HEAD.
  must(repo, "git checkout -q --detach HEAD");
  status = git_status_read(repo, RepoTrust::Trusted);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->detached);
  EXPECT_FALSE(status->branch);
  // The output of rev-parse ends in a newline; the first 40 characters are the SHA-1 id alone.
  EXPECT_EQ(status->head_oid, testing::must(repo, "git rev-parse HEAD").substr(0, 40));

  // A conflict.
  auto conflict = base / "conflict";
  testing::make_repo(conflict);
  // A conflicting merge exits nonzero, so the trailing true keeps the setup command from counting
  // as failed.
  must(conflict, "git checkout -qb side && echo side > a.txt && git commit -qam side && git checkout -q main && "
                 "echo main > a.txt && git commit -qam main && (git merge -q side >/dev/null 2>&1; true)");
  status = git_status_read(conflict, RepoTrust::Trusted);
  ASSERT_TRUE(status);
  ASSERT_EQ(status->files.size(), 1u);
  EXPECT_TRUE(status->files[0].conflicted);
  EXPECT_EQ(status->files[0].index, U'U');

  // Outside every repository: the empty status; all roots: each repository once, in order.
  status = git_status_read(base, RepoTrust::Trusted);
  ASSERT_TRUE(status);
  EXPECT_EQ(dump(*status), dump(GitStatus{}));
  // Five roots give three entries: base lies in no repository, and "new dir" and repo share one.
  const fs::path roots[] = {base, conflict, repo / "new dir", repo, unborn};
  auto all = git_status_all(roots, RepoTrust::Trusted);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].repo_root, conflict.string());
  EXPECT_EQ((*all)[1].repo_root, repo.string());
  EXPECT_EQ((*all)[2].repo_root, unborn.string());

  // A failing read fails the whole answer.
  put(conflict / ".git" / "index", "garbage");
  // The roots are the ones that just succeeded. Only conflict's index is now unreadable, yet the
  // result is an error rather than the two remaining statuses.
  EXPECT_FALSE(git_status_all(roots, RepoTrust::Trusted));
}

}  // namespace
}  // namespace zuvo::git
