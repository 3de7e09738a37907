/*
 * Checks text handling behind the log and the diff on strings written out here, with no
 * repository. One table turns raw log records into JSON or drops them, and the other cuts diff
 * text at a byte limit. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "git/diff_text.hpp"
#include "git/log.hpp"

namespace zuvo::git {
namespace {

TEST(GitLogRecord, SixFieldsOrNothing) {
  struct Case {
    std::string record;
    std::string json;  // "none" when dropped
  };
  // Byte 0x1F separates the fields. The literals are split after it because a hex escape would
  // swallow a following b or e. A timestamp that does not parse whole (12x) or overflows becomes 0
  // and the record stays, while a seventh field drops it.
  const std::vector<Case> cases = {
      {"a\x1f" "b\x1f" "n\x1f" "e\x1f" "42\x1f" "s", R"({"oid":"a","shortOid":"b","authorName":"n","authorEmail":"e","timestamp":42,"subject":"s"})"},
      {"\n\na\x1f" "b\x1f" "n\x1f" "e\x1f" "+5\x1f", R"({"oid":"a","shortOid":"b","authorName":"n","authorEmail":"e","timestamp":5,"subject":""})"},
      {"\r\na\x1f" "b\x1f" "n\x1f" "e\x1f" "-5\x1f" "s", R"({"oid":"\r\na","shortOid":"b","authorName":"n","authorEmail":"e","timestamp":-5,"subject":"s"})"},
      {"a\x1f" "b\x1f" "n\x1f" "e\x1f" "12x\x1f" "s", R"({"oid":"a","shortOid":"b","authorName":"n","authorEmail":"e","timestamp":0,"subject":"s"})"},
      {"a\x1f" "b\x1f" "n\x1f" "e\x1f" "+\x1f" "s", R"({"oid":"a","shortOid":"b","authorName":"n","authorEmail":"e","timestamp":0,"subject":"s"})"},
      {"a\x1f" "b\x1f" "n\x1f" "e\x1f" "99999999999999999999\x1f" "s", R"({"oid":"a","shortOid":"b","authorName":"n","authorEmail":"e","timestamp":0,"subject":"s"})"},
      {"a\x1f" "b\x1f" "n\x1f" "e\x1f" "1\x1f" "s\x1f" "t", "none"},
      {"\n", "none"},
  };
  for (const auto& c : cases) {
    auto entry = parse_log_record(c.record);
    EXPECT_EQ(entry ? nlohmann::ordered_json(*entry).dump() : "none", c.json);
  }
  EXPECT_EQ(log_count(std::nullopt), 100u);
  EXPECT_EQ(log_count(0), 1u);
  EXPECT_EQ(log_count(5000), 1000u);
}

TEST(DiffCut, CutsAtALineEndNeverInsideACharacter) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string kept;
    bool truncated;
    std::uint32_t files;
  };
  const std::string header = "diff --git a/x b/x\n";
  // The header is 19 bytes and "x\r\n" is 3, so limit 22 ends exactly on a line. That row still
  // expects 2 files, because the header beyond the cut counts and "diff --git" without paths does
  // not. With no line end to fall back to, limit 3 in "ab\xC3\xA9" keeps 2 bytes.
  const std::vector<Case> cases = {
      {"empty", "", 10, "", false, 0},
      {"exactly the limit", "abcd\nefg\n", 9, "abcd\nefg\n", false, 0},
      {"one over", "abcd\nefgh\n", 9, "abcd\n", true, 0},
      {"headers counted over the whole text", header + "x\r\n" + "diff --git a/y b/y\r\n" + "diff --git\n", 22,
       header + "x\r\n", true, 2},
      {"first line too long", "abcdefgh", 5, "abcde", true, 0},
      {"character straddles the limit", "ab\xC3\xA9" "cd", 3, "ab", true, 0},
      {"straddling character after a line end", "a\nb\xE2\x82\xAC", 4, "a\n", true, 0},
  };
  for (const auto& c : cases) {
    auto diff = truncate_diff(c.text, c.limit);
    EXPECT_EQ(diff.text, c.kept) << c.name;
    EXPECT_EQ(diff.truncated, c.truncated) << c.name;
    EXPECT_EQ(diff.files, c.files) << c.name;
  }
}

}  // namespace
}  // namespace zuvo::git
