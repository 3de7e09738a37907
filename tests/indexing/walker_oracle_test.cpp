// The file listing against ripgrep as the oracle: on trees full of tricky ignore files, the set of
// listed files equals `rg --files --hidden --no-require-git --no-ignore-global -g '!.git'`.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "common/utf8.hpp"
#include "indexing/listing.hpp"
#include "indexing/temp_tree.hpp"
#include "indexing/tricky_trees.hpp"
#include "indexing/workspace_walker.hpp"

namespace zuvo::indexing {
namespace {

using namespace zuvo::testing;

// Collects the files below a root as a set of relative paths, once from ripgrep and once from the
// project's own walks, and requires the sets to be equal. Sets are used because the order of a
// walk, above all a parallel one, is not part of the comparison. The helpers return an empty set
// when they cannot start, so a test has to make sure that the expected set is not empty before
// equality means anything. The rg command must be on the path.
std::set<std::string> ripgrep_files(const std::filesystem::path& root, const std::string& globs = "") {
  std::string command = "cd '" + root.string() + "' && rg --files --hidden --no-require-git --no-ignore-global -g '!.git' " +
                        globs + " 2>/dev/null";
  std::set<std::string> files;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return files;
  char line[8192];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.starts_with("./")) text.erase(0, 2);
    // Names are repaired as in the listings, or the file with invalid bytes in the links tree
    // would never match.
    files.insert(repair_utf8(text));
  }
  ::pclose(pipe);
  return files;
}

std::set<std::string> listed_files(const std::filesystem::path& root) {
  auto list = list_files({root}, kMaxFileLimit);
  EXPECT_TRUE(list.has_value());
  std::set<std::string> files;
  // EXPECT_TRUE does not stop the function, so this return keeps the loop from reading a list that
  // is not there.
  if (!list) return files;
  std::string prefix = root.string() + "/";
  for (const auto& path : list->files) {
    EXPECT_TRUE(path.starts_with(prefix)) << path;
    files.insert(path.substr(prefix.size()));
  }
  return files;
}

std::set<std::string> walked_files(const std::filesystem::path& root, const std::vector<std::string>& includes,
                                   const std::vector<std::string>& excludes) {
  std::set<std::string> files;
  auto walker = root_walker(root, includes, excludes);
  EXPECT_TRUE(walker.has_value());
  if (!walker) return files;
  walker->walk([&](const WalkItem& entry) {
    // Folders, links and pipes also reach the callback as entries of other types; they are not
    // files to be compared.
    if (!entry.error && entry.type == EntryType::File) {
      // The extra 1 skips the slash after the root. The name is taken unrepaired, which is enough
      // here because the syntax tree has plain ASCII names.
      files.insert(std::string(entry.path.substr(root.string().size() + 1)));
    }
    return WalkControl::Continue;
  });
  return files;
}

std::set<std::string> parallel_files(const std::filesystem::path& root) {
  std::set<std::string> files;
  std::mutex lock;
  auto walker = root_walker(root, {}, {});
  EXPECT_TRUE(walker.has_value());
  if (!walker) return files;
  walker->walk_parallel(4, [&](const WalkItem& entry) {
    if (!entry.error && entry.type == EntryType::File) {
      // The callback runs on up to four threads at once, and a set does not allow concurrent
      // inserts.
      std::lock_guard held(lock);
      files.insert(repair_utf8(entry.path.substr(root.string().size() + 1)));
    }
    return WalkControl::Continue;
  });
  return files;
}

TEST(WalkerOracle, ListingEqualsRipgrepOnTrickyTrees) {
  using Builder = std::filesystem::path (*)(const TempTree&);
  const std::pair<const char*, Builder> trees[] = {
      {"syntax", syntax_tree},
      {"nested", nested_tree},
      {"above root", above_root_tree},
      {"repository top above root", repo_top_above_root_tree},
      {"links", links_tree},
  };
  for (const auto& [name, build] : trees) {
    // A new tree for each case keeps ignore files of one from reaching another, and it has to live
    // until the last comparison.
    TempTree tree;
    auto root = build(tree);
    auto expected = ripgrep_files(root);
    // Without ripgrep the expected set would be empty; stopping here gives a clear reason instead
    // of a puzzling difference.
    ASSERT_FALSE(expected.empty()) << name << ": ripgrep listed nothing";
    EXPECT_EQ(listed_files(root), expected) << name;
    EXPECT_EQ(parallel_files(root), expected) << name << " (parallel walk)";
  }
}

// Include globs keep a file whatever the ignore files say; exclude globs drop it; with any include,
// files that match none are dropped while folders are still entered.
TEST(WalkerOracle, IncludeAndExcludeGlobsEqualRipgrep) {
  TempTree tree;
  auto root = syntax_tree(tree);
  struct Case {
    std::vector<std::string> includes, excludes;
    // The same filter in ripgrep's form, where an exclude is a glob with "!" in front. The blank
    // exclude in the third case has no counterpart, since blank globs are skipped.
    std::string rg_globs;
  };
  const Case cases[] = {
      {{"*.txt"}, {}, "-g '*.txt'"},
      {{"*.log"}, {}, "-g '*.log'"},
      {{}, {"*.txt", " "}, "-g '!*.txt'"},
      {{"sub/**"}, {"*.log"}, "-g 'sub/**' -g '!*.log'"},
      {{"*.{c,q}", "/docs/**"}, {}, "-g '*.{c,q}' -g '/docs/**'"},
      {{"file[0-9]*"}, {"**/b/**"}, "-g 'file[0-9]*' -g '!**/b/**'"},
      {{}, {"deep/"}, "-g '!deep/'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(walked_files(root, c.includes, c.excludes), ripgrep_files(root, c.rg_globs)) << c.rg_globs;
  }
  struct Bad {
    std::vector<std::string> includes, excludes;
    std::string message;
  };
  // The message quotes the glob just as it was given, leading space included, and says whether it
  // was an include or an exclude.
  const Bad bad[] = {
      {{"a[b"}, {}, "invalid input: bad include glob 'a[b': unclosed character class; missing ']'"},
      {{}, {" x{a,b"}, "invalid input: bad exclude glob ' x{a,b': unclosed alternate group; missing '}'"},
      {{"{a,{b}}"}, {}, "invalid input: bad include glob '{a,{b}}': nested alternate groups are not allowed"},
      {{"x\\"}, {}, "invalid input: bad include glob 'x\\': dangling '\\'"},
  };
  for (const auto& b : bad) {
    // A bad glob is reported when the walker is made, before any folder is read.
    auto walker = root_walker(root, b.includes, b.excludes);
    ASSERT_FALSE(walker.has_value()) << b.message;
    EXPECT_EQ(walker.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(walker.error().message(), b.message);
  }
}

}  // namespace
}  // namespace zuvo::indexing
