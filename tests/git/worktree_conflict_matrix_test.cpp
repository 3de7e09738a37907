// The conflict matrix of a mission, which merges every pair in one git run: it must give what each
// pair merged alone gives, in pair order, and fall back to one run a pair on a git without --stdin.
#include <gtest/gtest.h>

#include <memory>

#include "db/database.hpp"
#include "git/worktree_conflicts.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_snapshot.hpp"
#include "git_fixture.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::git {
namespace {

namespace fs = std::filesystem;
using testing::must;
using testing::put;

// Four collected worktrees: two change the same line, two add the same odd path differently.
struct ConflictMatrixTest : ::testing::Test {
  testing::GitIdentity identity;
  testing::TempFolder tmp;
  // Members are initialised in the order they are declared, so tmp must stay above root and root
  // above repo. They are destroyed in reverse, which closes the database before tmp goes.
  fs::path root = fs::canonical(tmp.path());
  fs::path repo = root / "repo";
  std::unique_ptr<db::Database> database;
  std::vector<Worktree> worktrees;
  // A newline, double quotes and a backslash, which git's line-based output would quote; the
  // report must give the name back byte for byte.
  const std::string odd = "odd\nname \"q\" \\.txt";

  void SetUp() override {
    testing::make_repo(repo);
    must(repo, "printf 'x\\ny\\nz\\n' > shared.txt && git add shared.txt && git commit -qm shared");
    auto opened = db_open(root / "data" / "zuvo.db");
    ASSERT_TRUE(opened);
    database = std::make_unique<db::Database>(std::move(*opened));
    std::optional<std::string> mission;
    for (const auto* owner : {"A", "B", "C", "D"}) {
      auto made = create_worktree(*database, {.folder = repo, .data_dir = root / "data", .owner = owner, .mission_id = mission}, RepoTrust::Trusted);
      ASSERT_TRUE(made) << made.error().message();
      // Read before made is moved from. The first pass sends no mission and so starts one; the
      // other three join it.
      mission = made->mission_id;
      worktrees.push_back(std::move(*made));
    }
    // Of the six pairs only A with B (same middle line) and C with D (same new path) can conflict;
    // the other four touch different files.
    put(fs::path(worktrees[0].path) / "shared.txt", "x\nA\nz\n");
    put(fs::path(worktrees[1].path) / "shared.txt", "x\nB\nz\n");
    put(fs::path(worktrees[2].path) / odd, "C\n");
    put(fs::path(worktrees[3].path) / odd, "D\n");
    for (auto& worktree : worktrees) {
      auto snapshot = snapshot_worktree(*database, worktree.id, RepoTrust::Trusted);
      ASSERT_TRUE(snapshot) << snapshot.error().message();
      // The worktrees held here were filled in before any snapshot existed, so the commit is
      // copied over by hand; the first test dereferences it to build its pairs.
      worktree.snapshot_commit = snapshot->commit;
    }
  }

  // A failed ASSERT returns from this helper alone, not from the test that called it. The size
  // check guards the indexing below it.
  void expect_the_two_conflicts(const ConflictReport& report) {
    EXPECT_EQ(report.checked.size(), 4u);
    ASSERT_EQ(report.pairs.size(), 2u);
    EXPECT_EQ(report.pairs[0].a, worktrees[0].id);
    EXPECT_EQ(report.pairs[0].b, worktrees[1].id);
    EXPECT_EQ(report.pairs[0].files, std::vector<std::string>{"shared.txt"});
    EXPECT_EQ(report.pairs[1].a, worktrees[2].id);
    EXPECT_EQ(report.pairs[1].b, worktrees[3].id);
    EXPECT_EQ(report.pairs[1].files, std::vector<std::string>{odd});
  }

  // A git first on PATH that refuses `option` as a git too old for it does, and is the real one
  // otherwise.
  std::optional<testing::ScopedEnvVar> refuse(const std::string& option) {
    // Looked up while PATH is still unchanged, or the script would find and run itself.
    auto real = must(repo, "command -v git");
    // Drops the newline that ends the command's output, which would otherwise land inside the
    // quoted path of the exec line.
    real.pop_back();
    auto bin = root / ("refuses" + option);
    // Any argument equal to the option ends the run with status 129, as git does for wrong usage.
    // ${a#--} cuts the dashes, so --stdin is reported as stdin, and the escaped backtick keeps the
    // shell from starting a command substitution.
    put(bin / "git", "#!/bin/sh\nfor a in \"$@\"; do if [ \"$a\" = " + option +
                         " ]; then echo \"error: unknown option \\`${a#--}'\" >&2; echo 'usage: git merge-tree' >&2; "
                         "exit 129; fi; done\nexec '" + real + "' \"$@\"\n");
    // Without the execute bit the PATH search would pass over the script and find the real git.
    fs::permissions(bin / "git", fs::perms::owner_all);
    return std::optional<testing::ScopedEnvVar>(std::in_place, "PATH",
                                                (bin.string() + ":" + std::getenv("PATH")).c_str());
  }
};

TEST_F(ConflictMatrixTest, OneRunGivesWhatEachPairMergedAloneGives) {
  auto report = mission_conflicts(*database, worktrees[0].mission_id, RepoTrust::Trusted);
  ASSERT_TRUE(report) << report.error().message();
  expect_the_two_conflicts(*report);

  std::vector<CommitPair> pairs;
  // Four worktrees give six pairs, in the order (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), so a
  // failure printed with k = 5 is C with D.
  for (std::size_t i = 0; i < worktrees.size(); ++i) {
    for (std::size_t j = i + 1; j < worktrees.size(); ++j) {
      pairs.emplace_back(*worktrees[i].snapshot_commit, *worktrees[j].snapshot_commit);
    }
  }
  auto batch = merge_tree_pairs(repo, pairs, RepoTrust::Trusted);
  ASSERT_TRUE(batch) << batch.error().message();
  ASSERT_EQ(batch->size(), pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    auto alone = merge_tree_conflicts(repo, pairs[k].first, pairs[k].second, RepoTrust::Trusted);
    ASSERT_TRUE(alone) << alone.error().message();
    EXPECT_EQ((*batch)[k].tree, alone->tree) << k;
    EXPECT_EQ((*batch)[k].files, alone->files) << k;
  }

  // A pair git cannot merge fails the whole run with git's words.
  pairs.emplace_back(pairs[0].first, std::string(40, 'a'));
  // Forty a's have the form of a commit id but name no object here. The six good pairs ahead of it
  // must not come back as a partial result.
  auto bad = merge_tree_pairs(repo, pairs, RepoTrust::Trusted);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), ErrorKind::Git);
  EXPECT_NE(bad.error().message().find(std::string(40, 'a')), std::string::npos) << bad.error().message();
}

TEST_F(ConflictMatrixTest, AGitWithoutBatchMergesMergesPairByPair) {
  // Kept in a named variable so that the changed PATH lasts through the call below; the snapshots
  // were already taken with the real git in SetUp.
  auto path = refuse("--stdin");
  auto report = mission_conflicts(*database, worktrees[0].mission_id, RepoTrust::Trusted);
  ASSERT_TRUE(report) << report.error().message();
  expect_the_two_conflicts(*report);
}

TEST_F(ConflictMatrixTest, AGitWithoutTreeMergesIsNamed) {
  // Without this option a single pair cannot be merged either, so the check must fail and name
  // what it needs instead of reporting no conflicts.
  auto path = refuse("--write-tree");
  auto report = mission_conflicts(*database, worktrees[0].mission_id, RepoTrust::Trusted);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(), "git: conflict checks need git 2.38 or newer (git merge-tree --write-tree)");
}

}  // namespace
}  // namespace zuvo::git
