// The pure rules of the worktree code: ids, owner slugs, repository folder names, byte-exact path
// comparison, and the parsers of git's NUL-separated outputs.
#include <gtest/gtest.h>

#include "git/worktree_conflicts.hpp"
#include "git/worktree_entry.hpp"
#include "git/worktree_listing.hpp"
#include "git/worktree_names.hpp"
#include "git/worktree_snapshot.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::git {
namespace {

using namespace std::string_literals;

// The length runs from 4 to 40 characters, with both ends and their outer neighbours tested.
// Underscore, space, slash, dot and bytes beyond ASCII are refused.
TEST(WorktreeNames, IdRule) {
  struct Case {
    std::string id;
    bool ok;
  } cases[] = {{"abc", false},         {"abcd", true},  {"m1a2b3c4d", true}, {"1a2b3c4d", true},
               {std::string(40, 'a'), true}, {std::string(41, 'a'), false}, {"ab_cd", false},
               {"ab cd", false},       {"abcé", false}, {"../x", false},     {"", false}};
  for (const auto& c : cases) EXPECT_EQ(validate_worktree_id(c.id).has_value(), c.ok) << c.id;
  // The rejected id is quoted with its quote and newline escaped, so the message stays on one line
  // whatever was sent.
  EXPECT_EQ(validate_worktree_id("ab\"c\n").error().message(), "invalid input: not a worktree or mission id: \"ab\\\"c\\n\"");
}

// Letters are lowercased, each run of other characters becomes one dash, dashes at the ends go, 24
// characters are the most, and "agent" stands in when nothing is left.
TEST(WorktreeNames, OwnerSlug) {
  struct Case {
    // The cut comes before the last trim: 23 b's and " c" become 25 characters, the cut to 24
    // leaves a dash at the end, and trimming it gives the 23 b's. The two bytes of "Ä" count as
    // other characters, which leaves "bc".
    std::string owner, slug;
  } cases[] = {{"Claude Code #2", "claude-code-2"},
               {"--Review!!", "review"},
               {"???", "agent"},
               {std::string(30, 'a'), std::string(24, 'a')},
               {std::string(23, 'b') + " c", std::string(23, 'b')},
               {"ÄBC", "bc"}};
  for (const auto& c : cases) EXPECT_EQ(owner_slug(c.owner), c.slug) << c.owner;
}

TEST(WorktreeNames, RepoFolderIdAndPathKeyCompareBytes) {
  auto id = repo_folder_id("/work/My Repo!");
  EXPECT_TRUE(id.starts_with("my-repo-")) << id;
  // The id is the cleaned name, a dash and 8 characters. The size would be off by one if the "!"
  // left a dash of its own.
  EXPECT_EQ(id.size(), std::string("my-repo-").size() + 8);
  // Unlike an owner slug, each replaced character keeps its own dash, so two spaces give two
  // dashes. A name with nothing usable leaves just the dash before the suffix.
  EXPECT_TRUE(repo_folder_id("/x/a  b").starts_with("a--b-"));
  EXPECT_TRUE(repo_folder_id("/x/!!!").starts_with("-"));
  // A trailing slash does not change the id. For repo and Repo, compared next, the lowercased
  // names are equal, so the 8 characters have to differ.
  EXPECT_EQ(repo_folder_id("/work/repo"), repo_folder_id("/work/repo/"));
  // Linux names differ by case and "\" is a name character: these are other folders.
  EXPECT_NE(repo_folder_id("/work/repo"), repo_folder_id("/work/Repo"));
  EXPECT_NE(path_key("/work/Repo"), path_key("/work/repo"));
  EXPECT_NE(path_key("/work\\repo"), path_key("/work/repo"));
  EXPECT_EQ(path_key("/work/repo///"), "/work/repo");
  // Trailing slashes are cut, but the root must not shrink to an empty string.
  EXPECT_EQ(path_key("/"), "/");
}

TEST(WorktreeNames, SamePathResolvesLinksButNotCase) {
  testing::TempFolder dir;
  auto real = std::filesystem::canonical(dir.path());
  std::filesystem::create_directories(real / "repo");
  // Needs a file system that tells case apart; on another one this would be the same folder as
  // repo.
  std::filesystem::create_directories(real / "Repo");
  std::filesystem::create_directory_symlink(real / "repo", real / "link");
  EXPECT_TRUE(same_path(real / "link", real / "repo"));
  EXPECT_TRUE(same_path((real / "repo").string() + "/", real / "repo"));
  EXPECT_FALSE(same_path(real / "Repo", real / "repo"));
  // Neither path exists, so there is nothing to resolve, and the comparison must still work with
  // the trailing slash ignored.
  EXPECT_TRUE(same_path(real / "gone", (real / "gone").string() + "/"));
}

TEST(WorktreeNames, RepoRelativePath) {
  EXPECT_EQ(repo_relative_path("/r", "/r/a/b.txt"), "a/b.txt");
  EXPECT_EQ(repo_relative_path("/r/", "/r/a"), "a");
  // "/rx" begins with the same characters as "/r" but is another folder; a path outside the
  // repository comes back unchanged.
  EXPECT_EQ(repo_relative_path("/r", "/rx/a"), "/rx/a");
  EXPECT_EQ(repo_relative_path("/r", "/r"), "");
}

TEST(WorktreeParsers, GitOutputs) {
  // The s suffix keeps the embedded NULs, where a plain literal would end at the first one. An
  // empty field closes each entry.
  auto entries = parse_worktree_list("worktree /r\0HEAD 1\0branch refs/heads/main\0\0worktree /w x\0HEAD 2\0detached\0"
                                     "prunable gitdir file points to non-existent location\0\0"s);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].branch, "main");
  EXPECT_EQ(entries[1].path, "/w x");
  EXPECT_FALSE(entries[1].branch);
  EXPECT_TRUE(entries[1].prunable);

  auto files = parse_name_status("M\0docs/a.md\0R100\0old.txt\0new\nline\"q.txt\0D\0"s);
  ASSERT_EQ(files.size(), 2u);  // the incomplete last entry is dropped
  // A rename carries a score and two paths, old before new; only the letter of "R100" is kept.
  EXPECT_EQ(files[1].status, 'R');
  EXPECT_EQ(files[1].orig_path, "old.txt");
  EXPECT_EQ(files[1].path, "new\nline\"q.txt");

  auto clean = parse_merge_tree("abc\0"s, false);
  EXPECT_EQ(clean.tree, "abc");
  EXPECT_TRUE(clean.files.empty());
  auto conflicted = parse_merge_tree("abc\0a b\\c\0x\ny\0"s, true);
  EXPECT_EQ(conflicted.files, (std::vector<std::string>{"a b\\c", "x\ny"}));

  // Each answer is a flag (0 conflicted, 1 clean), the tree, the conflicted files and an empty
  // field. The literal is split before "1" because "\01" would be read as a single octal
  // character.
  auto batch = parse_merge_tree_batch("0\0t1\0a b\\c\0x\ny\0\0" "1\0t2\0\0"s, 2);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[0].tree, "t1");
  EXPECT_EQ((*batch)[0].files, (std::vector<std::string>{"a b\\c", "x\ny"}));
  EXPECT_EQ((*batch)[1].tree, "t2");
  EXPECT_TRUE((*batch)[1].files.empty());
  // Answers that are cut, longer than asked, or not of this shape are not taken for merges.
  for (auto bad : {"0\0t1\0a\0\0" "1\0t2\0"s, "1\0t1\0\0" "1\0t2\0\0" "1\0t3\0\0"s, "1\0t1\0\0" "1\0t2"s,
                   "2\0t1\0\0" "1\0t2\0\0"s, "1\0t1\0a\0\0" "1\0t2\0\0"s, "1\0\0\0" "1\0t2\0\0"s, ""s}) {
    // In list order: the closing NUL missing, three answers for two pairs, a cut after the second
    // tree, an unknown flag, a clean merge that lists a file, an empty tree, and no output at all.
    // PrintToString makes the NULs visible on failure.
    EXPECT_FALSE(parse_merge_tree_batch(bad, 2)) << ::testing::PrintToString(bad);
  }

  EXPECT_EQ(parse_count("+12"), 12u);
  EXPECT_EQ(parse_count("4294967295"), 4294967295u);
  // One above the largest 32-bit value is refused and does not wrap round to 0.
  EXPECT_FALSE(parse_count("4294967296"));
  EXPECT_FALSE(parse_count("1 "));
  EXPECT_FALSE(parse_count(""));
}

}  // namespace
}  // namespace zuvo::git
