/*
 * Checks the two commands that read file contents out of git: the sides of a merge conflict, and a
 * file at a revision or in the index. The repositories are built so that commit, index and disk
 * hold different text, which makes an answer from the wrong place visible. Paths outside the
 * workspace and oversized texts are covered as refusals.
 */
#include <gtest/gtest.h>

#include "filesystem/text_file.hpp"
#include "git_app.hpp"

namespace zuvo::git {
namespace {

struct Sides : testing::GitAppTest {

  // Both branches change the files their own way, then main merges side and stops on conflicts.
  void conflicted_merge() {
    testing::make_repo(repo);
    put(repo / "mod.txt", "base\n");
    // The length is given because a plain literal would end at the NUL, and that byte is what
    // makes the content binary.
    put(repo / "bin.dat", std::string("base\0", 5));
    put(repo / "bom.txt", "base\n");
    must(repo, "git add . && git commit -qm base && git checkout -qb side");
    put(repo / "both.txt", "side add\n");
    put(repo / "bin.dat", std::string("side\0", 5));
    put(repo / "bom.txt", "\xEF\xBB\xBFside bom\n");
    // The checkout puts main's files back, so the changes written next start from the base and not
    // from side's versions.
    must(repo, "git rm -q mod.txt && git add . && git commit -qm side && git checkout -q main");
    put(repo / "both.txt", "main add\n");
    put(repo / "mod.txt", "main change\n");
    put(repo / "bin.dat", std::string("main\0", 5));
    // UTF-16 little endian: 2 bytes of mark and 5 characters of 2 bytes make 12.
    put(repo / "bom.txt", std::string("\xFF\xFEm\0a\0i\0n\0\n\0", 12));
    // A merge that stops on conflicts exits non-zero. The trailing true keeps the set-up from
    // being reported as failed.
    must(repo, "git add . && git commit -qm main && (git merge -q side >/dev/null 2>&1; true)");
    g.open({repo});
  }
  nlohmann::json sides(const std::string& name) {
    auto answer = g.run("git_merge_sides", {{"path", r + "/" + name}});
    EXPECT_TRUE(answer.ok) << name << ": " << message(answer);
    return answer.value;
  }
};

TEST_F(Sides, ConflictSidesOfARealMerge) {
  conflicted_merge();
  // A side is null when it has no such file: both.txt has no base, and side deleted mod.txt.
  // Binary bin.dat and the unconflicted a.txt give the same three nulls, so a caller cannot tell
  // them apart by this answer. The marked texts arrive decoded, without their marks.
  EXPECT_EQ(sides("both.txt").dump(), R"({"base":null,"current":"main add\n","incoming":"side add\n"})");
  EXPECT_EQ(sides("mod.txt").dump(), R"({"base":"base\n","current":"main change\n","incoming":null})");
  EXPECT_EQ(sides("bin.dat").dump(), R"({"base":null,"current":null,"incoming":null})");
  EXPECT_EQ(sides("bom.txt").dump(), R"({"base":"base\n","current":"main\n","incoming":"side bom\n"})");
  EXPECT_EQ(sides("a.txt").dump(), R"({"base":null,"current":null,"incoming":null})");
  EXPECT_EQ(message(g.run("git_merge_sides", {{"path", "/elsewhere/x"}})),
            "path is outside the open workspace: /elsewhere/x");
}

TEST_F(Sides, ShowAtARevisionOrTheIndex) {
  testing::make_repo(repo);
  // Leaves four versions of a.txt, each one line longer: HEAD~1, HEAD, index and disk. The line
  // "disk" must not turn up in any answer.
  must(repo, "echo two >> a.txt && git commit -qam two && echo staged >> a.txt && git add a.txt && "
             "echo disk >> a.txt && echo new > new.txt && git add new.txt");
  fs::create_symlink("/etc/hostname", repo / "link");
  g.open({repo});
  struct Case {
    std::string path;
    std::string rev;
    std::string answer;  // JSON, or the error message
  };
  // A revision that is well formed but unknown gives null, like a path missing from it. One with a
  // colon or a leading dash is rejected as input, since git would read it as a path or an option.
  // The link is in no commit, so it gives null and not its target's text.
  const std::vector<Case> cases = {
      {r + "/a.txt", "", R"("one\ntwo\nstaged\n")"},
      {r + "/a.txt", "HEAD", R"("one\ntwo\n")"},
      {r + "/a.txt", "HEAD~1", R"("one\n")"},
      {r + "/new.txt", "HEAD", "null"},
      {r + "/nope.txt", "HEAD", "null"},
      {r + "/a.txt", "no-such-rev", "null"},
      {r + "/a.txt", "HEAD:a.txt", "invalid input: invalid revision: HEAD:a.txt"},
      {r + "/a.txt", "--output=/tmp/x", "invalid input: invalid revision: --output=/tmp/x"},
      {"/elsewhere/gone.txt", "HEAD", "path is outside the open workspace: /elsewhere/gone.txt"},
      {r + "/link", "HEAD", "null"},
  };
  for (const auto& c : cases) {
    auto answer = g.run("git_show", {{"path", c.path}, {"rev", c.rev}});
    EXPECT_EQ(answer.ok ? answer.value.dump() : message(answer), c.answer) << c.path << " @ " << c.rev;
  }
  // A deleted file is still shown from HEAD.
  fs::remove(repo / "a.txt");
  EXPECT_EQ(g.run("git_show", {{"path", r + "/a.txt"}, {"rev", "HEAD"}}).value, "one\ntwo\n");
}

TEST_F(Sides, TextAboveTheLimitIsRefused) {
  testing::make_repo(repo);
  // One byte over the limit, and staged without a commit, so the size has to be judged on the
  // index's copy.
  put(repo / "big.txt", std::string(filesystem::kTextFileLimit + 1, 'x'));
  must(repo, "git add big.txt");
  g.open({repo});
  auto answer = g.run("git_show", {{"path", r + "/big.txt"}, {"rev", ""}});
  EXPECT_EQ(testing::outcome(answer), "TooLarge");
  EXPECT_EQ(message(answer), "file is too large to open (52428801 bytes, limit 52428800): " + r + "/big.txt");
}

}  // namespace
}  // namespace zuvo::git
