// search_workspace and search_replace through the dispatcher: the order of the checks, the query
// reader's refusals, and the audit row of a replace.
#include <gtest/gtest.h>

#include <fstream>

#include "indexing/temp_tree.hpp"
#include "search/search_harness.hpp"

namespace zuvo::search {
namespace {

using testing::SearchHarness;
using testing::TempTree;

// Sends JSON arguments to the two commands through SearchHarness and compares the replies as a
// caller would see them, down to the order of the keys. The first test begins without workspace
// roots and sets them only after the NoWorkspace replies, so its order of calls matters. The
// second runs one replace that succeeds and one that is refused, and reads the audit log after
// each.
TEST(SearchCommands, ChecksInOrder) {
  SearchHarness harness;
  // The empty pattern would be refused too, so this answer shows that the workspace is checked
  // first.
  auto no_workspace = harness.run("search_workspace", {{"query", {{"pattern", ""}}}});
  EXPECT_EQ(no_workspace.value["kind"], "NoWorkspace");
  EXPECT_EQ(harness.run("search_replace", {{"query", {{"pattern", ""}}}, {"replacement", ""}, {"paths", nlohmann::json::array()}})
                .value["kind"],
            "NoWorkspace");
  TempTree tree;
  tree.write("a.txt", "alpha\n");
  harness.state->workspace.set_roots(std::vector<std::filesystem::path>{tree.root()});
  const std::pair<nlohmann::json, std::string> refused[] = {
      {{{"pattern", "a"}, {"maxResults", -1}}, "invalid value: integer `-1`, expected u64 at `maxResults`"},
      {{{"pattern", "a"}, {"maxResults", 1.5}}, "invalid type: floating point `1.5`, expected u64 at `maxResults`"},
      {{{"pattern", "a"}, {"maxResults", nullptr}}, "invalid type: null, expected u64 at `maxResults`"},
      {{{"pattern", "a"}, {"isRegex", nullptr}}, "invalid type: null, expected a boolean at `isRegex`"},
      {{{"pattern", "a"}, {"include", {1}}}, "invalid type: integer `1`, expected a string at `include`"},
      {{{"isRegex", true}}, "missing field `pattern`"},
  };
  for (const auto& [query, reason] : refused) {
    auto reply = harness.run("search_workspace", {{"query", query}});
    EXPECT_FALSE(reply.ok);
    // A refusal by the query reader is a bare string, unlike the NoWorkspace reply, which is an
    // object with a "kind".
    EXPECT_EQ(reply.value, "invalid args `query` for command `search_workspace`: " + reason) << query.dump();
  }
  // Without a case setting "ALPHA" finds "alpha", and the unknown key is ignored. A maxResults of
  // 0 counts as 1, so the single match fills the limit and the answer is marked truncated.
  auto ok = harness.run("search_workspace", {{"query", {{"pattern", "ALPHA"}, {"extra", 1}, {"maxResults", 0}}}});
  ASSERT_TRUE(ok.ok) << ok.value.dump();
  std::vector<std::string> keys;
  for (auto it = ok.value.begin(); it != ok.value.end(); ++it) keys.push_back(it.key());
  // This is not alphabetical order, so the reply has to keep its keys in the order they were
  // inserted.
  EXPECT_EQ(keys, (std::vector<std::string>{"files", "totalMatches", "filesSearched", "truncated", "durationMs"}));
  // Comparing the dumped text pins the key order inside the file and match objects as well.
  EXPECT_EQ(ok.value["files"][0].dump(),
            R"({"path":")" + (tree / "a.txt").string() +
                R"(","matches":[{"line":1,"column":1,"length":5,"preview":"alpha","previewStart":0}]})");
  EXPECT_EQ(ok.value["truncated"], true);
}

TEST(SearchCommands, ReplaceWritesOneAuditRow) {
  SearchHarness harness;
  TempTree tree, outside;
  auto a = tree.write("a.txt", "one two\n");
  auto b = tree.write("b.txt", "nothing\n");
  harness.state->workspace.set_roots(std::vector<std::filesystem::path>{tree.root()});
  // The expression takes the whole of "one two" as one match, so both words move but the count is
  // 1.
  auto reply = harness.run("search_replace", {{"query", {{"pattern", "(\\w+) (\\w+)"}, {"isRegex", true}}},
                                              {"replacement", "$2 $1"},
                                              {"paths", {a.string(), b.string()}}});
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value.dump(), R"({"filesChanged":1,"replacements":1,"failed":[]})");
  std::ifstream in(a);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "two one");
  auto rows = harness.audit();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "search.replace");
  EXPECT_FALSE(rows[0].target);
  // b.txt has no match, yet it counts among the files asked for.
  EXPECT_EQ(rows[0].detail, "1 replacements in 1 of 2 files");

  auto refused = harness.run("search_replace", {{"query", {{"pattern", "x"}}},
                                                {"replacement", "y"},
                                                {"paths", {outside.write("c.txt").string()}}});
  EXPECT_EQ(refused.value["kind"], "OutsideWorkspace");
  EXPECT_EQ(harness.audit().size(), 1u);  // a failed call writes no row
}

}  // namespace
}  // namespace zuvo::search
