// The memory store: the scope rules, the limit per scope and the reads.
#include <gtest/gtest.h>

#include "memory_test_support.hpp"

namespace zuvo::memory {
namespace {

using testing::MemoryDb;

TEST(MemoryStore, StoresTheRedactedTextAndReadsItBack) {
  MemoryDb db;
  // The store functions work on a connection that is already locked, so the test takes the lock
  // once and passes it on.
  auto locked = db.database().lock();
  auto saved = memory_insert(*locked, MemoryScope::Mission, " m1 ", MemoryKind::Guess, "vantor",
                             "  token=abcdefgh12\r\nnext  ");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entry.scope_id, " m1 ");  // kept as given
  // Three changes to the text: outer spaces go, CRLF becomes a plain newline, and the value after
  // "token=" is replaced.
  EXPECT_EQ(saved->entry.text, "token=[REDACTED: Assigned secret]\nnext");
  EXPECT_EQ(saved->entry.source, "vantor");
  EXPECT_FALSE(saved->entry.disabled);
  EXPECT_EQ(saved->entry.created_ms, saved->entry.updated_ms);
  EXPECT_EQ(saved->redacted, (RedactionCounts{{"Assigned secret", 1}}));
  auto read = memory_by_id(*locked, saved->entry.id);
  ASSERT_TRUE(read);
  // Comparing the JSON covers all the fields it writes out at once, in a fixed order.
  EXPECT_EQ(nlohmann::ordered_json(*read).dump(), nlohmann::ordered_json(saved->entry).dump());
  auto missing = memory_by_id(*locked, 999);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(missing.error().detail(), "memory entry 999");
}

TEST(MemoryStore, RefusalsInOrderStoreNothing) {
  MemoryDb db;
  auto locked = db.database().lock();
  struct Case {
    // With both parts blank the error names the text; with good text, a scope id of spaces is
    // refused just like an empty one.
    std::string scope_id, text, error;
  } cases[] = {
      {"   ", "   ", "a memory entry needs some text"},  // the text is checked first
      {"   ", "fine", "a memory entry needs the folder, teammate or mission it belongs to"},
      {"", "fine", "a memory entry needs the folder, teammate or mission it belongs to"},
  };
  for (const auto& c : cases) {
    auto refused = memory_insert(*locked, MemoryScope::Workspace, c.scope_id, MemoryKind::Note, "user", c.text);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().detail(), c.error);
  }
  EXPECT_EQ(zuvo::testing::query_int(*locked, "SELECT COUNT(*) FROM memory_entries"), 0);
}

TEST(MemoryStore, LimitCountsDisabledEntries) {
  MemoryDb db;
  // Even numbers are disabled, so 100 of the 200 are. If disabled entries did not count, the scope
  // would be half full and the next insert would go through.
  for (int i = 0; i < 200; ++i) db.add(MemoryScope::Mission, "M-1", MemoryKind::Note, "fact " + std::to_string(i), i % 2 == 0);
  auto locked = db.database().lock();
  // Mission ids compare without ASCII case: "m-1" shares the limit.
  auto refused = memory_insert(*locked, MemoryScope::Mission, "m-1", MemoryKind::Note, "user", "one more");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(refused.error().detail(), "this memory already holds 200 entries; delete some first");
  EXPECT_TRUE(memory_insert(*locked, MemoryScope::Mission, "M-2", MemoryKind::Note, "user", "elsewhere"));
  // The 200 and the one in "M-2"; the refused entry left no row.
  EXPECT_EQ(zuvo::testing::query_int(*locked, "SELECT COUNT(*) FROM memory_entries"), 201);
}

TEST(MemoryStore, FolderScopesDifferingInCaseStayApart) {
  MemoryDb db;
  // Fills one folder to the limit. If case were ignored for folders, the next entry would be the
  // 201st of the same scope.
  for (int i = 0; i < 200; ++i) db.add(MemoryScope::Workspace, "/home/u/Proj", MemoryKind::Note, "x");
  db.add(MemoryScope::Workspace, "/home/u/proj", MemoryKind::Note, "the other folder");  // not at the limit
  auto locked = db.database().lock();
  auto lower = memory_entries_of_scope(*locked, MemoryScope::Workspace, "/home/u/proj");
  ASSERT_TRUE(lower);
  ASSERT_EQ(lower->size(), 1u);
  EXPECT_EQ(lower->front().text, "the other folder");
  EXPECT_EQ(memory_entries_of_scope(*locked, MemoryScope::Workspace, "/home/u/Proj")->size(), 200u);
  // Missions still compare without case.
  EXPECT_TRUE(memory_insert(*locked, MemoryScope::Mission, "Abc", MemoryKind::Note, "user", "m"));
  // The counterpart to the folders: stored as "Abc", found as "aBC".
  EXPECT_EQ(memory_entries_of_scope(*locked, MemoryScope::Mission, "aBC")->size(), 1u);
}

TEST(MemoryStore, DamagedWordsFailTheRead) {
  MemoryDb db;
  auto id = db.add(MemoryScope::Agent, "1", MemoryKind::Note, "fine");
  auto locked = db.database().lock();
  // The table's own check would refuse the bad word, so it is switched off on this connection to
  // put a damaged row in place.
  ASSERT_TRUE(locked->exec("PRAGMA ignore_check_constraints = 1"));
  ASSERT_TRUE(locked->exec("UPDATE memory_entries SET kind = 'rumour' WHERE id = " + std::to_string(id)));
  auto read = memory_by_id(*locked, id);
  ASSERT_FALSE(read);
  // A damaged row is a database error, not a missing entry, and the message names the word that
  // was found.
  EXPECT_EQ(read.error().kind(), ErrorKind::Db);
  // The quotes around the word are escaped twice: once by the JSON dump, and once more for this
  // string literal.
  EXPECT_NE(std::string(read.error().to_json().dump()).find("not a kind of memory entry: \\\"rumour\\\""),
            std::string::npos);
}

}  // namespace
}  // namespace zuvo::memory
