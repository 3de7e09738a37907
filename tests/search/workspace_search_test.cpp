// search_run over real folders: which files are searched, the limit across files and roots, the
// order of the answer, and the parallel walk against the sequential one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <set>

#include "indexing/temp_tree.hpp"
#include "indexing/workspace_walker.hpp"
#include "search/workspace_search.hpp"

namespace zuvo::search {
namespace {

using testing::TempTree;

// Writes small trees, runs search_run on them with literal queries and checks which files were
// searched, how many matches came back and in what order. The first tests use hand-made files at
// the edges of the rules, such as size, encoding, limits and globs. The last two use a seeded tree
// and also call the walker directly, to compare its parallel walk with the sequential one and to
// stop it early. Callbacks of the parallel walk run on several threads, so what they share is
// behind a mutex or atomic.
SearchQuery literal(std::string pattern, std::uint64_t max_results = kDefaultMaxResults) {
  SearchQuery query;
  query.pattern = std::move(pattern);
  query.max_results = max_results;
  return query;
}

// A set drops the order, so tests that care about it read result.files themselves.
std::set<std::string> searched_names(const SearchResult& result, const std::filesystem::path& root) {
  std::set<std::string> out;
  for (const auto& file : result.files) out.insert(std::filesystem::path(file.path).lexically_relative(root).string());
  return out;
}

TEST(WorkspaceSearch, WhichFilesAreText) {
  TempTree tree;
  const std::string needle = "needle";
  std::string exact(kSearchFileLimit, 'x');
  // Overwrites the first six bytes and inserts nothing, so the file stays exactly at the limit;
  // the next one is a single byte over it.
  exact.replace(0, needle.size(), needle);
  tree.write("exact-4MiB.txt", exact);
  tree.write("over-4MiB.txt", exact + "x");
  std::string nul_inside(9000, 'y');
  nul_inside.replace(0, needle.size(), needle);
  std::string nul_at_7999 = nul_inside, nul_at_8001 = nul_inside;
  // Index 7999 is the 8000th byte and still makes the file binary, while a NUL at 8001 comes too
  // late to count. The needle is at the start of both, so only the place of the NUL decides.
  nul_at_7999[7999] = '\0';
  nul_at_8001[8001] = '\0';
  tree.write("nul-7999.txt", nul_at_7999);
  tree.write("nul-8001.txt", nul_at_8001);
  tree.write("invalid-utf8.txt", "needle \xFF\xFE here");
  tree.write("utf8-bom.txt", "\xEF\xBB\xBFneedle");
  // The explicit lengths keep the NUL halves of the UTF-16 units: two bytes of mark, then six
  // letters of two bytes.
  tree.write("utf16le.txt", std::string("\xFF\xFE", 2) + std::string("n\0e\0e\0d\0l\0e\0", 12));
  tree.write("utf16be.txt", std::string("\xFE\xFF", 2) + std::string("\0n\0e\0e\0d\0l\0e", 12));
  tree.write(".env", "needle");
  tree.write(".git/config", "needle");
  tree.write("ignored.log", "needle");
  tree.write(".gitignore", "*.log\n");
  // A plain read of a pipe without a writer would block, so a walk that did not pass it over would
  // hang here.
  ASSERT_EQ(::mkfifo((tree.root() / "pipe").c_str(), 0600), 0);
  // Points at a file that matches, so following links would add link.txt to the names.
  std::filesystem::create_symlink(tree / "utf8-bom.txt", tree / "link.txt");

  auto result = search_run({tree.root()}, literal(needle));
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(searched_names(*result, tree.root()),
            (std::set<std::string>{".env", "exact-4MiB.txt", "nul-8001.txt", "utf16be.txt", "utf16le.txt",
                                   "utf8-bom.txt"}));
  // .gitignore itself is text without the needle; the pipe, the link, the binary, the invalid and
  // the large files are passed over and not counted.
  EXPECT_EQ(result->files_searched, 7u);
  for (const auto& file : result->files) {
    // Holds for the files with a byte-order mark too: the mark neither shifts the column nor shows
    // in the preview.
    EXPECT_EQ(file.matches.at(0).column, 1u) << file.path;
    EXPECT_EQ(file.matches.at(0).preview.substr(0, needle.size()), needle) << file.path;
  }
}

TEST(WorkspaceSearch, LimitsAcrossFilesAndRoots) {
  TempTree first, second;
  first.write("a.txt", "hit hit hit\n");
  second.write("b.txt", "hit\n");
  struct Row {
    std::uint64_t max_results;
    std::uint64_t total;
    bool truncated;
    std::size_t files;
  };
  // The trees hold four hits, three in the first root and one in the second. Reaching the limit
  // already counts as truncated, so 4 gives true although nothing is left out, and only 5 gives
  // false.
  const Row rows[] = {
      {0, 1, true, 1},    // 0 counts as 1
      {3, 3, true, 1},    // the first root fills the limit: the second is not walked
      {4, 4, true, 2},    // exactly as many matches as the limit
      {5, 4, false, 2},
  };
  for (const auto& row : rows) {
    auto result = search_run({first.root(), second.root()}, literal("hit", row.max_results), 2);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->total_matches, row.total) << row.max_results;
    EXPECT_EQ(result->truncated, row.truncated) << row.max_results;
    EXPECT_EQ(result->files.size(), row.files) << row.max_results;
    // The total must be the sum of the matches handed back, not of those found before the cut.
    std::size_t gathered = 0;
    for (const auto& file : result->files) gathered += file.matches.size();
    EXPECT_EQ(gathered, result->total_matches);
  }
  EXPECT_EQ(effective_limit(1'000'000), 100000u);
  EXPECT_EQ(effective_limit(10'000'000), 100000u);
}

TEST(WorkspaceSearch, OrderByFoldedPath) {
  TempTree tree;
  // Written out of order and in mixed case: by plain bytes "B.txt" and "Zeta.txt" would come
  // before "a.txt". Only the comparison is folded, and the names come back as they are on disk.
  for (const char* name : {"c.txt", "B.txt", "a.txt", "\u00C9t\u00E9.txt", "\u00E9a.txt", "Zeta.txt", "\u0130x.txt"}) {
    tree.write(name, "word");
  }
  auto result = search_run({tree.root()}, literal("word"));
  ASSERT_TRUE(result);
  std::vector<std::string> names;
  for (const auto& file : result->files) names.push_back(std::filesystem::path(file.path).filename().string());
  // Lower-cased: a, b, c, i̇x, zeta, éa, été — compared as UTF-8 bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "B.txt", "c.txt", "\u0130x.txt", "Zeta.txt", "\u00E9a.txt",
                                             "\u00C9t\u00E9.txt"}));
}

TEST(WorkspaceSearch, GlobsAndTheirErrors) {
  TempTree tree;
  tree.write("src/a.ts", "x");
  tree.write("src/b.js", "x");
  tree.write("node_modules/c.ts", "x");
  tree.write("gen/d.ts", "x");
  tree.write(".gitignore", "gen/d.ts\n");
  auto with = [&](std::vector<std::string> include, std::vector<std::string> exclude) {
    auto query = literal("x");
    query.include = std::move(include);
    query.exclude = std::move(exclude);
    return search_run({tree.root()}, query);
  };
  // An include wins over the ignore file, so gen/d.ts is found although .gitignore names it. The
  // exclude works only once the spaces around it are trimmed.
  auto ts = with({"*.ts"}, {" node_modules "});
  ASSERT_TRUE(ts);
  EXPECT_EQ(searched_names(*ts, tree.root()), (std::set<std::string>{"src/a.ts", "gen/d.ts"}));
  // Globs are case-sensitive, so *.TS finds no .ts file. The blank entries are dropped; if they
  // counted as globs for everything, files would turn up here.
  auto upper = with({"*.TS", "  ", ""}, {});
  ASSERT_TRUE(upper);
  EXPECT_TRUE(upper->files.empty());
  // src/a.ts fits both lists and is left out, so an exclude beats an include. Nothing hides
  // node_modules here unless a glob does.
  auto both = with({"*.ts"}, {"a.ts"});
  ASSERT_TRUE(both);
  EXPECT_EQ(searched_names(*both, tree.root()), (std::set<std::string>{"gen/d.ts", "node_modules/c.ts"}));
  // An exclude that names a folder takes out everything below it.
  auto braces = with({"*.{js,ts}"}, {"gen", "node_modules"});
  ASSERT_TRUE(braces);
  EXPECT_EQ(searched_names(*braces, tree.root()), (std::set<std::string>{"src/a.ts", "src/b.js"}));

  auto bad_include = with({"[a"}, {});
  ASSERT_FALSE(bad_include);
  EXPECT_TRUE(bad_include.error().message().starts_with("invalid input: bad include glob '[a': "));
  // The message quotes the glob as it was given, with the leading space, although globs are
  // trimmed before use.
  auto bad_exclude = with({}, {" [a"});
  ASSERT_FALSE(bad_exclude);
  EXPECT_TRUE(bad_exclude.error().message().starts_with("invalid input: bad exclude glob ' [a': "));
  // The pattern is checked before the globs.
  auto query = literal("");
  query.include = {"[a"};
  EXPECT_EQ(search_run({tree.root()}, query).error().message(), "invalid input: search pattern is empty");
}

// A seeded tree of 10,000 files in nested folders with ignore files at several levels.
void fill_tree(const TempTree& tree, std::size_t files) {
  std::mt19937 random(23);
  const char* words[] = {"alpha", "beta", "gamma", "delta", "needle", "haystack", "\u03B1\u03B2\u03B3", "caf\u00E9"};
  for (std::size_t i = 0; i < files; ++i) {
    std::string folder = "d" + std::to_string(random() % 20) + "/e" + std::to_string(random() % 10);
    std::string content;
    for (int line = 0; line < 5; ++line) {
      content += words[random() % 8];
      content += ' ';
      content += words[random() % 8];
      content += '\n';
    }
    tree.write(folder + "/f" + std::to_string(i) + (i % 7 == 0 ? ".log" : ".txt"), content);
  }
  // The rules meet at three levels: the root hides logs and all of d3, d5 hides its own e2, and d6
  // brings its logs back, since a deeper ignore file overrides the one above.
  tree.write(".gitignore", "*.log\nd3/\n");
  tree.write("d5/.ignore", "e2\n");
  tree.write("d6/.gitignore", "!*.log\n");
}

TEST(WorkspaceSearch, ParallelWalkEqualsSequential) {
  TempTree tree(TempTree::fast_base());
  fill_tree(tree, 10000);
  auto walkers = indexing::workspace_walker({tree.root()}, {}, {});
  ASSERT_TRUE(walkers);
  std::set<std::string> sequential, parallel;
  (*walkers)[0].walk([&](const indexing::WalkItem& item) {
    sequential.emplace(item.path);
    return indexing::WalkControl::Continue;
  });
  // The callback runs on up to eight threads at once, and std::set does not allow inserts at the
  // same time.
  std::mutex lock;
  (*walkers)[0].walk_parallel(8, [&](const indexing::WalkItem& item) {
    std::lock_guard held(lock);
    // The second value is false for a path already in the set, so this also catches an entry
    // visited twice, which comparing the sets would not show.
    EXPECT_TRUE(parallel.emplace(item.path).second) << item.path;
    return indexing::WalkControl::Continue;
  });
  // Guards against two walks that agree because both found little. About 6/7 of the 10,000 files
  // are not logs and a twentieth of those lie in d3, which leaves some 8,000.
  EXPECT_GT(sequential.size(), 5000u);
  EXPECT_EQ(parallel, sequential);

  auto one = search_run({tree.root()}, literal("needle", kMaxResultsCap), 1);
  auto many = search_run({tree.root()}, literal("needle", kMaxResultsCap), 8);
  ASSERT_TRUE(one && many);
  EXPECT_EQ(one->files_searched, many->files_searched);
  EXPECT_EQ(one->total_matches, many->total_matches);
  // Ends the test on a difference, as the loop below uses one index for both lists.
  ASSERT_EQ(one->files.size(), many->files.size());
  // Compared position by position: the order in which workers finish must not reach the answer.
  for (std::size_t i = 0; i < one->files.size(); ++i) EXPECT_EQ(one->files[i].path, many->files[i].path);
}

TEST(WorkspaceSearch, ParallelWalkStopsEveryWorker) {
  TempTree tree(TempTree::fast_base());
  fill_tree(tree, 2000);
  auto walkers = indexing::workspace_walker({tree.root()}, {}, {});
  ASSERT_TRUE(walkers);
  std::atomic<int> seen{0};
  bool finished = (*walkers)[0].walk_parallel(8, [&](const indexing::WalkItem&) {
    // From the tenth entry on every call asks to stop. Other workers may be in the middle of an
    // entry by then, so the count can pass 10, and the check below allows for that with a wide
    // margin.
    return ++seen >= 10 ? indexing::WalkControl::Stop : indexing::WalkControl::Continue;
  });
  // False tells the caller that the walk was stopped before its end.
  EXPECT_FALSE(finished);
  EXPECT_LT(seen.load(), 100);  // each worker stops after the entry it is on
}

}  // namespace
}  // namespace zuvo::search
