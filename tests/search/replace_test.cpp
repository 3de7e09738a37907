// replace_in_text, the "$" templates, and search_replace_files on real files: encodings and line
// ends kept, files without a match untouched, and per-file failures while the others go on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "indexing/temp_tree.hpp"
#include "search/replace.hpp"

namespace zuvo::search {
namespace {

using testing::TempTree;

// Builds case-sensitive queries and drives replacement at two levels: replace_in_text on strings
// in memory, with a matcher from search_matcher, and search_replace_files on files in a temporary
// tree. The file tests write exact bytes, run the replacement, then compare the bytes, and in one
// case the modification time, left on disk. Two outcomes are kept apart: a problem with one file
// lands in the result's failed list while the other files go on, and a refused call gives an error
// and leaves the listed file as it was.
SearchQuery regex_query(std::string pattern, bool regex = true) {
  SearchQuery query;
  query.pattern = std::move(pattern);
  query.is_regex = regex;
  query.case_sensitive = true;
  return query;
}

// Binary mode and a copy of the whole stream buffer keep byte-order marks, NULs and CRLF
// comparable byte for byte. A file that cannot be opened reads as an empty string.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ReplaceInText, TemplatesAndLineEnds) {
  struct Row {
    const char* name;
    std::string pattern;
    // Also passed to replace_in_text as the template switch: with false the replacement goes in as
    // written, "$1" included.
    bool regex;
    std::string text, replacement, expected;
    std::size_t count;
  };
  // An unbraced name runs as far as it can, so "$1a" asks for a group "1a", finds none and gives
  // nothing, while "${1}a" ends the name at the brace and gives "hia". In "axxb\nab" the pattern
  // x* could match empty at many places, yet only "xx" is replaced and the count is 1. For "a$"
  // the end of the line is the CRLF and not the lone CR, so only the second "a" changes.
  const Row rows[] = {
      {"swap groups", "(\\w+) (\\w+)", true, "hello world", "$2 $1", "world hello", 1},
      {"dollar dollar", "o", true, "foo", "$$", "f$$", 2},
      {"$1a names group 1a", "(\\w+)", true, "hi", "[$1a]", "[]", 1},
      {"${1}a", "(\\w+)", true, "hi", "${1}a", "hia", 1},
      {"trailing dollar", "hi", true, "hi", "x$", "x$", 1},
      {"dollar before a space", "hi", true, "hi", "$ x", "$ x", 1},
      {"open brace without close", "(hi)", true, "hi", "${1", "${1", 1},
      {"unmatched group", "(a)|(b)", true, "b", "[$1|$2]", "[|b]", 1},
      {"group that does not exist", "(a)", true, "a", "[$7]", "[]", 1},
      {"named group", "(?<w>\\w+)!", true, "hey!", "${w}?", "hey?", 1},
      {"plus-signed braced number", "(\\w+)", true, "hi", "${+1}", "hi", 1},
      {"group zero", "\\w+", true, "hi", "<$0>", "<hi>", 1},
      {"literal keeps $1", "hi", false, "hi", "$1", "$1", 1},
      {"star of x", "x*", true, "axxb\nab", "Y", "aYb\nab", 1},
      {"line ends kept", "a", false, "a\r\na\na", "b", "b\r\nb\nb", 3},
      {"lone CR stays in the line", "a$", true, "a\rb a\r\n", "Z", "a\rb Z\r\n", 1},
      {"line feed into CRLF", "b", false, "a b\r\nb\r\n", "x\ny", "a x\ny\r\nx\ny\r\n", 2},
      {"empty replacement deletes", "b", false, "abc", "", "ac", 1},
      {"whole word keeps group numbers", "(x)(y)", true, "xy xyz", "$2$1", "yx xyz", 1},
  };
  for (const auto& row : rows) {
    auto query = regex_query(row.pattern, row.regex);
    // The row's name turns whole-word on, so the two strings must stay equal. In "xy xyz" only the
    // first "xy" stands alone, and "$2$1" turns it into "yx", which shows that the word check does
    // not shift the group numbers.
    query.whole_word = std::string_view(row.name) == "whole word keeps group numbers";
    auto matcher = search_matcher(query);
    ASSERT_TRUE(matcher) << row.name;
    auto rewritten = replace_in_text(*matcher, row.text, row.replacement, row.regex);
    EXPECT_EQ(rewritten.text, row.expected) << row.name;
    EXPECT_EQ(rewritten.count, row.count) << row.name;
  }
}

timespec mtime_of(const std::filesystem::path& path) {
  struct stat info {};
  // EXPECT is needed here because the ASSERT macros return without a value, which a function
  // returning timespec cannot do.
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

void set_mtime(const std::filesystem::path& path, timespec when) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SearchReplaceFiles, EncodingsAndUntouchedFiles) {
  TempTree tree;
  // The length argument keeps the NUL bytes, at which a plain C string would end. The literal is
  // split after \xFE because the escape would otherwise take the following "a" as another hex
  // digit. Ten bytes are the mark plus four two-byte units: a, CR, LF, a.
  auto le = tree.write("le.txt", std::string("\xFF\xFE" "a\0\r\0\n\0a\0", 10));
  auto be = tree.write("be.txt", std::string("\xFE\xFF" "\0a\0\n", 6));
  auto bom = tree.write("bom.txt", "\xEF\xBB\xBF" "a\r\n");
  auto plain = tree.write("plain.txt", "nothing here\n");
  // A fixed time in the past with a nanosecond part: any rewrite of this file would stamp a new
  // time and show up in the check below.
  set_mtime(plain, {1700000000, 123456789});
  // The replacement is outside ASCII, so its bytes depend on the file: E9 00 in little-endian
  // UTF-16, 00 E9 in big-endian and C3 A9 in UTF-8.
  auto result = search_replace_files({tree.root()}, {le.string(), be.string(), bom.string(), plain.string()},
                                     regex_query("a", false), "\u00E9");
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->files_changed, 3u);
  // Two in le.txt and one each in be.txt and bom.txt.
  EXPECT_EQ(result->replacements, 4u);
  EXPECT_TRUE(result->failed.empty());
  EXPECT_EQ(read_bytes(le), std::string("\xFF\xFE\xE9\0\r\0\n\0\xE9\0", 10));
  EXPECT_EQ(read_bytes(be), std::string("\xFE\xFF\0\xE9\0\n", 6));
  EXPECT_EQ(read_bytes(bom), "\xEF\xBB\xBF\u00E9\r\n");
  auto kept = mtime_of(plain);
  EXPECT_EQ(kept.tv_sec, 1700000000);
  EXPECT_EQ(kept.tv_nsec, 123456789);
  // The second argument is the number of paths asked for, so the untouched file still counts in
  // "of 4".
  EXPECT_EQ(replace_audit_detail(*result, 4), "4 replacements in 3 of 4 files");
}

// The failing files lie between two that succeed, so the run has to carry on past each failure to
// reach the last one.
TEST(SearchReplaceFiles, FailuresPerFile) {
  TempTree tree;
  auto first = tree.write("1-first.txt", "old\n");
  auto changed = tree.write("2-changed.txt", "old\n");
  auto deleted = tree.write("3-deleted.txt", "old\n");
  auto binary = tree.write("4-binary.txt", std::string("old\0", 4));
  auto last = tree.write("5-last.txt", "old old\n");
  set_mtime(changed, {1700000000, 100});
  ReplaceSeams seams;
  // The hook acts as another program that touches the file after it was read and before it is
  // written back.
  seams.after_read = [&](const std::filesystem::path& path) {
    if (path == changed) {
      // Same size, same millisecond: only the nanoseconds tell.
      std::ofstream(path, std::ios::binary) << "OLD\n";
      // Must come after the write, which stamps the current time itself. The temporary stream
      // closes at the end of its statement, so no late flush moves the time again.
      set_mtime(path, {1700000000, 200});
    }
    if (path == deleted) std::filesystem::remove(path);
  };
  std::vector<std::string> paths{first.string(), changed.string(), deleted.string(), binary.string(), last.string(),
                                 first.string()};
  auto result = search_replace_files({tree.root()}, paths, regex_query("old", false), "new", seams);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->files_changed, 2u);  // the second pass over the first file finds nothing left
  // One in the first file and two in the last.
  EXPECT_EQ(result->replacements, 3u);
  using Failure = std::pair<std::string, std::string>;
  // Failures come in the order of the paths, each as the path and its message.
  EXPECT_EQ(result->failed,
            (std::vector<Failure>{{changed.string(), "file changed on disk since it was loaded: " + changed.string()},
                                  {deleted.string(), "not found: " + deleted.string()},
                                  {binary.string(), "binary file cannot be opened as text: " + binary.string()}}));
  // The other program's text survives; the replacement made from the older content is dropped.
  EXPECT_EQ(read_bytes(changed), "OLD\n");
  EXPECT_FALSE(std::filesystem::exists(deleted));  // not written anew
  EXPECT_EQ(read_bytes(first), "new\n");
  EXPECT_EQ(read_bytes(last), "new new\n");
}

// In the first two rows a good file stands before the bad path and must still hold "old"
// afterwards, so every path is checked before the first write.
TEST(SearchReplaceFiles, WholeCallRefusals) {
  TempTree tree, outside;
  auto inside = tree.write("a.txt", "old\n");
  auto away = outside.write("b.txt", "old\n");
  struct Row {
    const char* name;
    std::vector<std::string> paths;
    std::string pattern;
    std::string message;
  };
  // The row "paths before the pattern" breaks two rules at once, and the path message wins.
  const Row rows[] = {
      {"outside", {inside.string(), away.string()}, "old", "path is outside the open workspace: " + away.string()},
      {"missing", {inside.string(), (tree / "gone.txt").string()}, "old", "not found: " + (tree / "gone.txt").string()},
      {"relative", {"a.txt"}, "old", "invalid input: path must be absolute: a.txt"},
      {"paths before the pattern", {away.string()}, "", "path is outside the open workspace: " + away.string()},
      {"empty pattern", {inside.string()}, "", "invalid input: search pattern is empty"},
  };
  for (const auto& row : rows) {
    auto result = search_replace_files({tree.root()}, row.paths, regex_query(row.pattern, false), "new");
    ASSERT_FALSE(result) << row.name;
    EXPECT_EQ(result.error().message(), row.message) << row.name;
    EXPECT_EQ(read_bytes(inside), "old\n") << row.name;
  }
  // An empty list of paths is a success with zero counts, not a refusal.
  auto none = search_replace_files({tree.root()}, {}, regex_query("old", false), "new");
  ASSERT_TRUE(none);
  EXPECT_EQ(replace_audit_detail(*none, 0), "0 replacements in 0 of 0 files");
}

TEST(SearchReplaceFiles, OnlyRegularFilesAndReadableNames) {
  TempTree tree;
  // Opening a pipe for reading blocks until a writer comes, so the file type has to be checked
  // before any plain open or the test would hang.
  ASSERT_EQ(::mkfifo((tree.root() / "pipe").c_str(), 0600), 0);
  tree.mkdir("folder");
  tree.write("bad-\xFF.txt", "old\n");
  // The byte FF is legal in a Linux file name but not in UTF-8. This is the same path with U+FFFD
  // in its place, a name that does not exist on disk, yet it is reported as a failure of that file
  // and not as a missing path that refuses the call.
  auto shown = (tree.root() / "bad-\xEF\xBF\xBD.txt").string();
  auto result = search_replace_files({tree.root()}, {(tree / "pipe").string(), (tree / "folder").string(), shown},
                                     regex_query("old", false), "new");
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(result->failed.size(), 3u);
  EXPECT_EQ(result->failed[0].second, "invalid input: not a regular file: " + (tree / "pipe").string());
  EXPECT_EQ(result->failed[1].second, "invalid input: is a folder: " + (tree / "folder").string());
  EXPECT_EQ(result->failed[2].first, shown);
  EXPECT_TRUE(result->failed[2].second.starts_with("invalid input: the file's name is not valid UTF-8"));
  EXPECT_EQ(read_bytes(tree / "bad-\xFF.txt"), "old\n");
}

}  // namespace
}  // namespace zuvo::search
