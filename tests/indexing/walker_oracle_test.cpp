// The file listing against ripgrep as the oracle: on trees full of tricky ignore files, the set of
// listed files equals `rg --files --hidden --no-require-git --no-ignore-global -g '!.git'`.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "common/utf8.hpp"
#include "indexing/listing.hpp"
#include "indexing/temp_tree.hpp"
#include "indexing/workspace_walker.hpp"

namespace zuvo::indexing {
namespace {

using testing::TempTree;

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
    files.insert(repair_utf8(text));
  }
  ::pclose(pipe);
  return files;
}

std::set<std::string> listed_files(const std::filesystem::path& root) {
  auto list = list_files({root}, kMaxFileLimit);
  EXPECT_TRUE(list.has_value());
  std::set<std::string> files;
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
    if (!entry.error && entry.type == EntryType::File) {
      files.insert(std::string(entry.path.substr(root.string().size() + 1)));
    }
    return WalkControl::Continue;
  });
  return files;
}

void git_init(const TempTree& tree, std::string_view relative) {
  auto dir = tree.mkdir(relative);
  std::string command = "git init -q '" + dir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Patterns of every kind in one repository: negations, anchoring, folder-only rules, "**",
// classes, escapes, trailing spaces and info/exclude.
std::filesystem::path syntax_tree(const TempTree& tree) {
  git_init(tree, "repo");
  tree.write("repo/.gitignore",
             "# comment\n"
             "*.log\n"
             "!keep.log\n"
             "/build\n"
             "docs/*.md\n"
             "tmp/\n"
             "**/gen/**\n"
             "a/**/z.txt\n"
             "file[0-9].txt\n"
             "[!x]y.c\n"
             "\\#hash\n"
             "\\!bang\n"
             "?.q\n"
             "trail.txt   \n"
             "sp\\ \n"
             "deep/*/mid.txt\n"
             "onlyroot/\n"
             "!onlyroot/\n"
             "win\\*.txt\n"
             "\xEF\xBB\xBF" "bom.txt\r\n");
  tree.write("repo/.git/info/exclude", "excluded.txt\n/rootonly.txt\n");
  for (const char* file :
       {"a.log", "keep.log", "sub/b.log", "sub/keep.log", "build/out.o", "sub/build/kept.o", "docs/x.md", "docs/sub/y.md",
        "x.md", "tmp/t.txt", "sub/tmp", "gen/g.txt", "x/gen/h.txt", "x/gen", "a/z.txt", "a/b/c/z.txt", "b/a/z.txt",
        "file1.txt", "file10.txt", "filea.txt", "ay.c", "xy.c", "#hash", "!bang", "bang", "1.q", "12.q", "trail.txt",
        "sp ", "sp", "deep/one/mid.txt", "deep/one/two/mid.txt", "onlyroot/k.txt", "win*.txt", "winx.txt", "bom.txt",
        "excluded.txt", "sub/excluded.txt", "rootonly.txt", "sub/rootonly.txt", ".env", ".github/workflows/ci.yml"}) {
    if (std::string_view(file) == "x/gen") continue;  // a folder of that name exists already
    tree.write(std::string("repo/") + file);
  }
  return tree / "repo";
}

// Nested repositories, ".ignore" beating ".gitignore", folders outside any repository.
std::filesystem::path nested_tree(const TempTree& tree) {
  git_init(tree, "top");
  tree.write("top/.gitignore", "*.tmp\nsecret/\n!/sub/inner/*.tmp\n");
  tree.write("top/.ignore", "*.bak\n!important.tmp\n");
  git_init(tree, "top/sub/inner");
  tree.write("top/sub/inner/.gitignore", "*.o\n");
  tree.write("top/sub/plain/.gitignore", "local.txt\n!*.keep\n");
  for (const char* file : {"a.tmp", "important.tmp", "x.bak", "secret/s.txt", "sub/b.tmp", "sub/inner/c.tmp",
                           "sub/inner/d.bak", "sub/inner/e.o", "sub/inner/secret/f.txt", "sub/plain/local.txt",
                           "sub/plain/x.keep", "sub/plain/deeper/local.txt", "sub/plain/g.tmp", "ok.txt"}) {
    tree.write(std::string("top/") + file);
  }
  return tree / "top";
}

// Ignore files in the folders above the root: reached without a repository, and cut off above the
// top of one.
std::filesystem::path above_root_tree(const TempTree& tree) {
  tree.write("up/.gitignore", "*.up\n");
  tree.write("up/.ignore", "uponly/\n");
  tree.write("up/.gitignore", "*.up\nchild/anch.txt\n");
  for (const char* file : {"child/a.up", "child/b.txt", "child/uponly/c.txt", "child/anch.txt", "child/d/anch.txt"}) {
    tree.write(std::string("up/") + file);
  }
  return tree / "up/child";
}

std::filesystem::path repo_top_above_root_tree(const TempTree& tree) {
  tree.write("gp/.gitignore", "*.gp\n");
  git_init(tree, "gp/repo");
  tree.write("gp/repo/.gitignore", "*.rp\n");
  tree.write("gp/repo/.git/info/exclude", "*.ex\n");
  for (const char* file : {"work/a.gp", "work/a.rp", "work/a.ex", "work/a.txt"}) tree.write(std::string("gp/repo/") + file);
  return tree / "gp/repo/work";
}

// Links, special files, ".git" files of linked worktrees, the classic "/*" then "!/keep/" pattern.
std::filesystem::path links_tree(const TempTree& tree) {
  tree.write("root/.gitignore", "/*\n!/keep/\n!/.gitignore\n!/top.txt\n");
  for (const char* file : {"top.txt", "other.txt", "drop/x.txt", "keep/y.txt", "keep/.git", "keep/sub/.git"}) {
    tree.write(std::string("root/") + file);
  }
  tree.write("outside/target.txt");
  std::filesystem::create_symlink(tree / "root/top.txt", tree / "root/keep/link.txt");
  std::filesystem::create_directory_symlink(tree / "outside", tree / "root/keep/linkdir");
  std::filesystem::create_symlink(tree / "nowhere", tree / "root/keep/dangling");
  ::mkfifo((tree / "root/keep/pipe").c_str(), 0600);
  tree.write("root/keep/name-\xff\xfe.txt");
  return tree / "root";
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
    TempTree tree;
    auto root = build(tree);
    auto expected = ripgrep_files(root);
    ASSERT_FALSE(expected.empty()) << name << ": ripgrep listed nothing";
    EXPECT_EQ(listed_files(root), expected) << name;
  }
}

// Include globs keep a file whatever the ignore files say; exclude globs drop it; with any include,
// files that match none are dropped while folders are still entered.
TEST(WalkerOracle, IncludeAndExcludeGlobsEqualRipgrep) {
  TempTree tree;
  auto root = syntax_tree(tree);
  struct Case {
    std::vector<std::string> includes, excludes;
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
  const Bad bad[] = {
      {{"a[b"}, {}, "invalid input: bad include glob 'a[b': unclosed character class; missing ']'"},
      {{}, {" x{a,b"}, "invalid input: bad exclude glob ' x{a,b': unclosed alternate group; missing '}'"},
      {{"{a,{b}}"}, {}, "invalid input: bad include glob '{a,{b}}': nested alternate groups are not allowed"},
      {{"x\\"}, {}, "invalid input: bad include glob 'x\\': dangling '\\'"},
  };
  for (const auto& b : bad) {
    auto walker = root_walker(root, b.includes, b.excludes);
    ASSERT_FALSE(walker.has_value()) << b.message;
    EXPECT_EQ(walker.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(walker.error().message(), b.message);
  }
}

}  // namespace
}  // namespace zuvo::indexing
