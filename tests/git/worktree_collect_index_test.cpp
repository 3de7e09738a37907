// Collections keep an index of their own between runs. Whatever happened in between - edits, a
// moved HEAD, a changed worktree index, changed ignore rules, a damaged or stale kept index - a
// collection must give the tree that a fresh index seeded from the worktree's index gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "db/database.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_snapshot.hpp"
#include "git_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::git {
namespace {

namespace fs = std::filesystem;
using testing::must;
using testing::put;
using testing::slurp;

// Members are built in the order declared: root needs folder, and the paths below need root. The
// optional and the pointer stay empty until SetUp has something to put in them.
struct KeptIndexTest : ::testing::Test {
  testing::GitIdentity identity;
  testing::TempFolder folder;
  fs::path root = fs::canonical(folder.path());
  fs::path repo = root / "repo";
  fs::path tmp = root / "tmp";
  std::optional<testing::ScopedEnvVar> tmpdir;
  std::unique_ptr<db::Database> database;
  Worktree worktree;
  fs::path path;
  fs::path git_dir;

  void SetUp() override {
    testing::make_repo(repo);
    // shared.txt is 6 bytes here; a later step swaps y for q, which keeps that size.
    must(repo, "printf 'x\\ny\\nz\\n' > shared.txt && printf '*.log\\n' > .gitignore && git add -A && git commit -qm more");
    fs::create_directories(tmp);
    // Set before the first collection, so anything left in the temporary folder can be noticed at
    // the end of a test.
    tmpdir.emplace("TMPDIR", tmp.c_str());
    auto opened = db_open(root / "data" / "zuvo.db");
    ASSERT_TRUE(opened);
    database = std::make_unique<db::Database>(std::move(*opened));
    auto made = create_worktree(*database, {.folder = repo, .data_dir = root / "data", .owner = "A"}, RepoTrust::Trusted);
    ASSERT_TRUE(made) << made.error().message();
    worktree = *made;
    path = worktree.path;
    // A linked worktree has a git folder of its own, apart from repo/.git, and its index lies
    // there. The newline that ends the output must go, or each path built on it would be wrong.
    auto dir = must(path, "git rev-parse --absolute-git-dir");
    dir.pop_back();
    git_dir = dir;
  }

  fs::path kept() const { return git_dir / "zuvo-collect-index"; }

  // The tree of a fresh index copied from the worktree's (time kept) with every file added.
  std::string fresh_tree() {
    auto copy = (root / "fresh-index").string();
    // cp -p matters because git compares the index's own time with the files' times to decide
    // which entries it must read again. GIT_INDEX_FILE keeps the add away from the worktree's real
    // index, which would otherwise change the state under test.
    auto tree = must(path, "rm -f '" + copy + "' && cp -p '" + (git_dir / "index").string() + "' '" + copy +
                               "' && GIT_INDEX_FILE='" + copy + "' git add -A -- . && GIT_INDEX_FILE='" + copy +
                               "' git write-tree");
    return tree;
  }

  // Worktrees share one object store, so the commit can be looked up from the main repository. A
  // failed snapshot is reported and gives an empty string, which then fails the comparison as
  // well.
  std::string collected_tree() {
    auto snapshot = snapshot_worktree(*database, worktree.id, RepoTrust::Trusted);
    EXPECT_TRUE(snapshot) << snapshot.error().message();
    if (!snapshot) return {};
    return must(repo, "git rev-parse " + snapshot->commit + "^{tree}");
  }

  void expect_fresh(const std::string& what) {
    // Collecting comes first, before fresh_tree writes this state's blobs to the shared object
    // store. Both strings keep git's final newline, so they compare as they are.
    auto got = collected_tree();
    EXPECT_EQ(got, fresh_tree()) << what;
  }
};

TEST_F(KeptIndexTest, EachCollectionGivesTheTreeOfAFreshIndex) {
  struct Step {
    const char* what;
    const char* script;
  };
  // Each step builds on the state the ones before it left, including the kept index. Some catch an
  // index reused blindly: once kept.log is deleted, a collection drops its entry, and when it
  // returns the *.log rule would hide it, though the worktree's index still tracks it. later.tmp
  // is the reverse: collected once but never staged, it must go when the rules ignore it.
  const Step steps[] = {
      {"first collection", "printf 'one\\ntwo\\n' > a.txt && echo n > new.txt"},
      {"nothing changed", "true"},
      {"an edit keeping the size", "printf 'x\\nq\\nz\\n' > shared.txt"},
      {"a deletion", "rm a.txt"},
      {"a rename", "mv new.txt moved.txt"},
      {"HEAD moved by a commit", "git add -A && git commit -qm work"},
      {"HEAD moved back, the worktree's index kept", "git reset -q --soft HEAD~1"},
      {"a file staged and then deleted", "echo s > staged.txt && git add staged.txt && rm staged.txt"},
      {"an ignored file staged by hand", "echo l > kept.log && git add -f kept.log"},
      {"that file away", "rm kept.log"},
      {"that file back", "echo l2 > kept.log"},
      {"an untracked file", "echo t > later.tmp"},
      {"the rules now ignore it", "echo '*.tmp' >> .gitignore"},
      {"the rules no longer ignore logs", "printf '*.tmp\\n' > .gitignore && echo u > other.log"},
      {"the worktree's index refreshed by git status", "git status > /dev/null"},
  };
  for (const auto& step : steps) {
    must(path, step.script);
    expect_fresh(step.what);
  }
  // Shows that the collections did keep an index, without which the steps above would not test
  // reuse.
  EXPECT_TRUE(fs::exists(kept()));
  EXPECT_TRUE(fs::is_empty(tmp));
}

// An entry whose object id is swapped for another file's while its stat data still matches: git
// trusts the stat data and would write the wrong blob into the tree.
void swap_object_id(const fs::path& worktree, const fs::path& index, const std::string& from, const std::string& to) {
  // Turns the hex id into the raw bytes an index stores. For 40 digits and a newline the size is
  // 41, so the loop takes its last pair at i = 38 and leaves the newline out.
  auto oid = [&](const std::string& name) {
    auto hex = must(worktree, "GIT_INDEX_FILE='" + index.string() + "' git rev-parse ':" + name + "'");
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  };
  auto bytes = slurp(index);
  auto at = bytes.find(oid(from));
  ASSERT_NE(at, std::string::npos);
  // Both ids have the same length, so nothing after them moves. The checksum at the end of the
  // index is left as it was.
  bytes.replace(at, oid(to).size(), oid(to));
  put(index, bytes);
}

TEST_F(KeptIndexTest, ADamagedOrStaleKeptIndexIsSeededAgain) {
  struct Damage {
    const char* what;
    std::function<void(KeptIndexTest&)> apply;
  };
  // The swap puts the file's time back with touch -r, so the time cannot give the change away. The
  // older copy is a well-formed index that merely lacks extra.txt. The lock matters because git
  // refuses to write an index while a .lock file stands beside it.
  const std::vector<Damage> damages = {
      {"an entry's object id swapped, times set back",
       [](KeptIndexTest& t) {
         must(t.root, "cp -p '" + t.kept().string() + "' saved-times");
         swap_object_id(t.path, t.kept(), "a.txt", "shared.txt");
         must(t.root, "touch -r saved-times '" + t.kept().string() + "'");
       }},
      {"cut short", [](KeptIndexTest& t) { must(t.root, "truncate -s 100 '" + t.kept().string() + "'"); }},
      {"garbage", [](KeptIndexTest& t) { put(t.kept(), "not an index"); }},
      {"removed", [](KeptIndexTest& t) { fs::remove(t.kept()); }},
      {"an older copy put back",
       [](KeptIndexTest& t) {
         fs::copy_file(t.root / "older", t.kept(), fs::copy_options::overwrite_existing);
       }},
      {"a lock left by a stopped collection",
       [](KeptIndexTest& t) { put(fs::path(t.kept().string() + ".lock"), "stale"); }},
      {"its key garbled", [](KeptIndexTest& t) { put(fs::path(t.kept().string() + ".key"), "\n\n\n"); }},
  };
  put(path / "a.txt", "first\n");
  // Older than any index written from now on, so git trusts its entry's stat data.
  must(path, "touch -d '2 minutes ago' a.txt");
  expect_fresh("first collection");
  // Taken before extra.txt exists, so that putting it back later gives an index that is valid but
  // out of date.
  fs::copy_file(kept(), root / "older");
  put(path / "extra.txt", "e\n");
  for (const auto& damage : damages) {
    // Collecting before each damage checks that the last one was recovered from and that the next
    // one hits a good index.
    expect_fresh(std::string("before: ") + damage.what);
    damage.apply(*this);
    expect_fresh(damage.what);
  }
}

TEST_F(KeptIndexTest, CollectionsOfOneWorktreeTakeTurns) {
  put(path / "work.txt", "uncommitted\n");
  // Each thread adds to its own vector, and both are read only after the joins, so they need no
  // lock.
  std::vector<std::string> commits[2];
  std::vector<std::thread> threads;
  for (auto& made : commits) {
    threads.emplace_back([&] {
      for (int i = 0; i < 4; ++i) {
        auto snapshot = snapshot_worktree(*database, worktree.id, RepoTrust::Trusted);
        // A failed snapshot is not reported here; it shows below as a count under 4.
        if (snapshot) made.push_back(snapshot->commit);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The worktree's snapshot ref names the newest commit, from which the others must be reachable.
  auto last = must(repo, "git rev-parse refs/zuvo/snapshots/" + worktree.id);
  last.pop_back();
  std::set<std::string> distinct;
  for (const auto& made : commits) {
    ASSERT_EQ(made.size(), 4u);
    for (const auto& commit : made) {
      distinct.insert(commit);
      // Each one saw the one before as the previous snapshot, so none was left unreachable.
      EXPECT_EQ(testing::sh(repo, "git merge-base --is-ancestor " + commit + " " + last).code, 0) << commit;
    }
  }
  // Two threads with four collections each make 8 commits. The file never changes in between, so
  // each collection must make a commit of its own even for an equal tree.
  EXPECT_EQ(distinct.size(), 8u);
}

}  // namespace
}  // namespace zuvo::git
