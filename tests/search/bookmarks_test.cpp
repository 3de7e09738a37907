// The bookmark commands on a database made by the real migrations: the label, kind and content
// rules at their boundaries, the listing's search and order, rename and delete.
#include <gtest/gtest.h>

#include "search/bookmarks.hpp"
#include "search/search_harness.hpp"

namespace zuvo::search {
namespace {

using testing::SearchHarness;

// Builds the input object of bookmark_add with its three required fields. The defaults pass the
// kind and content rules, so a row that varies just the label tests the label rule alone. Optional
// fields such as source are set by key afterwards.
nlohmann::json bookmark(std::string label, std::string kind = "note", std::string content = "text") {
  return {{"label", std::move(label)}, {"kind", std::move(kind)}, {"content", std::move(content)}};
}

// Joins `times` copies of the UTF-8 bytes in `part`. For a multi-byte character the result has
// more bytes than characters: 200 copies of U+4E2D are 600 bytes, which lets a row show that a
// limit counts characters.
std::string repeat(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

TEST(Bookmarks, AddRulesAtTheirBoundaries) {
  SearchHarness harness;
  const std::string label_error = "invalid input: a bookmark needs a one-line label of at most 200 characters";
  struct Row {
    const char* name;
    nlohmann::json input;
    std::string error;           // empty: accepted
    // Read for accepted rows alone; refused rows leave it empty.
    std::string stored_label;
  };
  // The rows sit on both sides of each rule. Trimming comes before the control character check, so
  // "\nab\t" is stored as "ab" while "a\nb" is refused. U+0085 counts as both space and control
  // character: it is trimmed at the end and refused inside. U+2028 is neither refused nor replaced
  // inside a label. The empty label with kind "nope" gets the label error, which fixes the order
  // of the checks.
  const Row rows[] = {
      {"trimmed", bookmark("  two words \t"), "", "two words"},
      {"200 characters", bookmark(repeat("x", 200)), "", repeat("x", 200)},
      {"200 Chinese characters", bookmark(repeat("\u4E2D", 200)), "", repeat("\u4E2D", 200)},
      {"201 characters", bookmark(repeat("x", 201)), label_error, ""},
      {"empty", bookmark(""), label_error, ""},
      {"spaces only", bookmark(" \u3000\u00A0 "), label_error, ""},
      {"line break inside", bookmark("a\nb"), label_error, ""},
      {"tab inside", bookmark("a\tb"), label_error, ""},
      {"line break at the ends", bookmark("\nab\t"), "", "ab"},
      {"U+2028 inside", bookmark("a\u2028b"), "", "a\u2028b"},
      {"U+0085 at the end", bookmark("ab\u0085"), "", "ab"},
      {"U+0085 inside", bookmark("a\u0085b"), label_error, ""},
      {"DEL inside", bookmark("a\x7F" "b"), label_error, ""},
      {"kind screen", bookmark("l", "screen"), "", "l"},
      {"kind with a capital", bookmark("l", "Screen"), "invalid input: unknown bookmark kind: Screen", ""},
      {"kind with a space", bookmark("l", " note"), "invalid input: unknown bookmark kind:  note", ""},
      {"label checked before kind", bookmark("", "nope"), label_error, ""},
      {"content of 200000", bookmark("l", "note", repeat("\u00E9", 200000)), "", "l"},
      {"content of 200001", bookmark("l", "note", repeat("x", 200001)),
       "invalid input: bookmark content is longer than 200000 characters", ""},
  };
  // Counts the accepted rows, eight in this table, for comparison with the listing at the end. All
  // rows share one database, so a row stored by mistake shows up there.
  std::size_t stored = 0;
  for (const auto& row : rows) {
    auto reply = harness.run("bookmark_add", {{"bookmark", row.input}});
    if (!row.error.empty()) {
      EXPECT_FALSE(reply.ok) << row.name;
      EXPECT_EQ(reply.value["message"], row.error) << row.name;
      continue;
    }
    ASSERT_TRUE(reply.ok) << row.name << ": " << reply.value.dump();
    ++stored;
    EXPECT_EQ(reply.value["label"], row.stored_label) << row.name;
  }
  // The limit is far above the eight stored rows, so the size check cannot pass merely because the
  // listing was cut.
  auto all = harness.run("bookmark_list", {{"limit", 5000}});
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.value.size(), stored);  // refused requests stored nothing
}

// An optional field can be empty, null or absent. An empty source comes back as "", while a null
// workspace and the absent engine both come back as null.
TEST(Bookmarks, OptionalFieldsAndArguments) {
  SearchHarness harness;
  auto input = bookmark("l");
  input["source"] = "";
  input["sessionId"] = 7;
  input["workspace"] = nullptr;
  auto reply = harness.run("bookmark_add", {{"bookmark", input}});
  ASSERT_TRUE(reply.ok);
  auto& value = reply.value;
  // Collects the keys in the order the reply iterates them. The expected order is not
  // alphabetical, so the reply's JSON type must keep insertion order; a sorted object would begin
  // with "content".
  std::vector<std::string> keys;
  for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "kind", "content", "source", "engine", "sessionId",
                                            "workspace", "createdMs"}));
  EXPECT_EQ(value["source"], "");
  EXPECT_TRUE(value["engine"].is_null());
  EXPECT_EQ(value["sessionId"], 7);
  EXPECT_TRUE(value["workspace"].is_null());
  input["sessionId"] = -1;
  auto negative = harness.run("bookmark_add", {{"bookmark", input}});
  EXPECT_FALSE(negative.ok);
  // This refusal is a bare string, unlike the rule errors above, which are objects with a
  // "message" key. Indexing it by that key would throw.
  EXPECT_TRUE(negative.value.is_string());
}

TEST(Bookmarks, ListSearchOrderRenameDelete) {
  SearchHarness harness;
  // Uses EXPECT because ASSERT returns without a value, which does not compile in a lambda that
  // returns the id.
  auto add = [&](nlohmann::json input) {
    auto reply = harness.run("bookmark_add", {{"bookmark", std::move(input)}});
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.value["id"].get<std::int64_t>();
  };
  // The first three labels each hold one character that is special in a LIKE pattern: percent,
  // underscore and backslash.
  auto percent = add(bookmark("50% done"));
  auto under = add(bookmark("snake_case"));
  auto slash = add(bookmark("back\\slash"));
  auto plain = add(bookmark("lower case label"));
  auto umlaut = add(bookmark("\u00E4pfel"));
  auto sourced = add({{"label", "s"}, {"kind", "screen"}, {"content", "c"}, {"source", "Session Zeta"}});
  // "findme" stands only in engine and workspace, so the empty result for that query below shows
  // that neither field is searched.
  auto only_engine = add({{"label", "e"}, {"kind", "screen"}, {"content", "c"}, {"engine", "findme"}, {"workspace", "findme"}});
  auto ids = [&](nlohmann::json args) {
    std::vector<std::int64_t> out;
    auto reply = harness.run("bookmark_list", std::move(args));
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    for (const auto& item : reply.value) out.push_back(item["id"]);
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(ids({}), (Ids{only_engine, sourced, umlaut, plain, slash, under, percent}));  // newest first
  EXPECT_EQ(ids({{"query", "  "}}).size(), 7u);
  // Unescaped, this query would be a wildcard and return all seven bookmarks.
  EXPECT_EQ(ids({{"query", "%"}}), Ids{percent});
  EXPECT_EQ(ids({{"query", "e_c"}}), Ids{under});
  EXPECT_EQ(ids({{"query", "0_ d"}}), Ids{});  // "_" would match the "%" of "50% done"
  EXPECT_EQ(ids({{"query", "\\"}}), Ids{slash});
  // Case is folded for ASCII letters alone: "LOWER" finds "lower case label", but a capital U+00C4
  // does not find the label that starts with U+00E4.
  EXPECT_EQ(ids({{"query", "LOWER"}}), Ids{plain});
  EXPECT_EQ(ids({{"query", "\u00C4"}}), Ids{});
  EXPECT_EQ(ids({{"query", "zeta"}}), Ids{sourced});
  EXPECT_EQ(ids({{"query", "findme"}}), Ids{});
  // Zero means no rows; it is not read as "no limit".
  EXPECT_EQ(ids({{"limit", 0}}), Ids{});
  EXPECT_EQ(ids({{"limit", 2}}), (Ids{only_engine, sourced}));

  EXPECT_TRUE(harness.run("bookmark_rename", {{"id", plain}, {"label", " renamed "}}).ok);
  EXPECT_EQ(ids({{"query", "renamed"}}), Ids{plain});
  // Index 3 is where this bookmark stood in the first full listing, between the umlaut and
  // backslash labels.
  EXPECT_EQ(ids({}).at(3), plain);  // a rename does not move it
  auto missing = harness.run("bookmark_rename", {{"id", 9999}, {"label", "x"}});
  EXPECT_EQ(missing.value["message"], "not found: bookmark 9999");
  auto bad = harness.run("bookmark_rename", {{"id", plain}, {"label", "a\nb"}});
  EXPECT_EQ(bad.value["message"], "invalid input: a bookmark needs a one-line label of at most 200 characters");
  EXPECT_TRUE(harness.run("bookmark_delete", {{"id", only_engine}}).ok);
  // Deleting an id that is already gone still succeeds, whereas renaming an unknown id is a "not
  // found" error.
  EXPECT_TRUE(harness.run("bookmark_delete", {{"id", only_engine}}).ok);
  // The deleted bookmark had the highest id, so numbering from the largest remaining id would hand
  // that same id out again here.
  auto next = add(bookmark("after delete"));
  EXPECT_GT(next, only_engine);  // ids are not given out again
}

TEST(Bookmarks, SameMillisecondLargerIdFirst) {
  SearchHarness harness;
  {
    // Writes the times directly, since the command gives no control over them. The block ends the
    // connection's life before bookmark_list uses the same database.
    auto connection = harness.state->db->lock();
    ASSERT_TRUE(connection->exec("INSERT INTO bookmarks (label, kind, content, created_ms) VALUES ('a','note','',5),"
                                 "('b','note','',5),('c','note','',4)"));
  }
  auto listed = bookmark_list(*harness.state->db, std::nullopt, std::nullopt);
  ASSERT_TRUE(listed);
  std::vector<std::string> labels;
  for (const auto& item : *listed) labels.push_back(item.label);
  // "a" and "b" share time 5, so the larger id, "b", leads. "c" has the largest id but time 4 and
  // comes last: time decides before id.
  EXPECT_EQ(labels, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Bookmarks, LikePattern) {
  // An empty query becomes a pattern that matches any text.
  EXPECT_EQ(like_pattern(""), "%%");
  // The input is trimmed, then each special character gets a backslash before it. Without C++
  // escaping, a\%_b turns into %a\\\%\_b%.
  EXPECT_EQ(like_pattern("  a\\%_b  "), "%a\\\\\\%\\_b%");
}

}  // namespace
}  // namespace zuvo::search
