// Trees full of tricky ignore files, for tests that compare a walk with ripgrep's.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "indexing/temp_tree.hpp"

namespace zuvo::testing {

// Builds trees whose ignore rules overlap and returns the folder from which a walk should start,
// which may lie below the ignore files that matter. The builders write into a TempTree owned by
// the caller, so the returned path is good for as long as that tree lives. Real repositories come
// from the git command, which must be installed; git_init returns void because ASSERT_EQ requires
// it.
inline void git_init(const TempTree& tree, std::string_view relative) {
  auto dir = tree.mkdir(relative);
  std::string command = "git init -q '" + dir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Patterns of every kind in one repository: negations, anchoring, folder-only rules, "**",
// classes, escapes, trailing spaces and info/exclude.
inline std::filesystem::path syntax_tree(const TempTree& tree) {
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
  // Written after git_init, so that it replaces whatever exclude file git put there.
  tree.write("repo/.git/info/exclude", "excluded.txt\n/rootonly.txt\n");
  // Most patterns get a match and a near miss: file1.txt against file10.txt, ay.c against xy.c, or
  // sub/tmp, a plain file that the folder rule "tmp/" must not catch.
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
inline std::filesystem::path nested_tree(const TempTree& tree) {
  git_init(tree, "top");
  tree.write("top/.gitignore", "*.tmp\nsecret/\n!/sub/inner/*.tmp\n");
  tree.write("top/.ignore", "*.bak\n!important.tmp\n");
  // The inner repository holds names that the outer rules cover, such as c.tmp, d.bak and
  // secret/f.txt, so a walk has to settle which outer rules still count inside it.
  git_init(tree, "top/sub/inner");
  tree.write("top/sub/inner/.gitignore", "*.o\n");
  // Without a slash, local.txt applies at every depth below, so deeper/local.txt is covered too.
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
inline std::filesystem::path above_root_tree(const TempTree& tree) {
  tree.write("up/.gitignore", "*.up\n");
  tree.write("up/.ignore", "uponly/\n");
  // write truncates, so "*.up" has to be repeated here. The slash ties the second pattern to "up":
  // it covers child/anch.txt but not child/d/anch.txt.
  tree.write("up/.gitignore", "*.up\nchild/anch.txt\n");
  for (const char* file : {"child/a.up", "child/b.txt", "child/uponly/c.txt", "child/anch.txt", "child/d/anch.txt"}) {
    tree.write(std::string("up/") + file);
  }
  return tree / "up/child";
}

inline std::filesystem::path repo_top_above_root_tree(const TempTree& tree) {
  tree.write("gp/.gitignore", "*.gp\n");
  git_init(tree, "gp/repo");
  tree.write("gp/repo/.gitignore", "*.rp\n");
  tree.write("gp/repo/.git/info/exclude", "*.ex\n");
  // Each ending tests one source: .gp the file above the repository, .rp the repository's own, .ex
  // its exclude file, and .txt none.
  for (const char* file : {"work/a.gp", "work/a.rp", "work/a.ex", "work/a.txt"}) tree.write(std::string("gp/repo/") + file);
  return tree / "gp/repo/work";
}

// Links, special files, ".git" files of linked worktrees, the classic "/*" then "!/keep/" pattern.
inline std::filesystem::path links_tree(const TempTree& tree) {
  tree.write("root/.gitignore", "/*\n!/keep/\n!/.gitignore\n!/top.txt\n");
  for (const char* file : {"top.txt", "other.txt", "drop/x.txt", "keep/y.txt", "keep/.git", "keep/sub/.git"}) {
    tree.write(std::string("root/") + file);
  }
  tree.write("outside/target.txt");
  std::filesystem::create_symlink(tree / "root/top.txt", tree / "root/keep/link.txt");
  std::filesystem::create_directory_symlink(tree / "outside", tree / "root/keep/linkdir");
  // The target is never created, so the link leads nowhere.
  std::filesystem::create_symlink(tree / "nowhere", tree / "root/keep/dangling");
  ::mkfifo((tree / "root/keep/pipe").c_str(), 0600);
  // The two bytes are not valid UTF-8, so listings of this tree can be compared only after both
  // sides repair the name in the same way.
  tree.write("root/keep/name-\xff\xfe.txt");
  return tree / "root";
}

}  // namespace zuvo::testing
