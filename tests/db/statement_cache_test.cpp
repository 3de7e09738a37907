#include <gtest/gtest.h>

#include <filesystem>

#include "db/sqlite.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::db {
namespace {

constexpr std::string_view kByValue = "SELECT name FROM items WHERE value >= ?1 ORDER BY value";

Connection items_database(const std::filesystem::path& path) {
  auto connection = Connection::open(path);
  EXPECT_TRUE(connection);
  EXPECT_TRUE(connection->exec("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS items (name TEXT, value INTEGER);"
                               "DELETE FROM items; INSERT INTO items VALUES ('a', 1), ('b', 2), ('c', 3);"));
  return std::move(*connection);
}

std::vector<std::string> names(Statement& statement) {
  std::vector<std::string> out;
  while (true) {
    auto row = statement.step();
    EXPECT_TRUE(row);
    if (!row || !*row) return out;
    out.push_back(statement.column_text(0));
  }
}

// A reused statement starts from its first row with no bindings left over, however the last use
// ended; and a use while another is under way gets its own statement.
TEST(StatementCache, EveryUseStartsFreshAndNestedUsesAreSeparate) {
  testing::TempFolder dir;
  auto connection = items_database(dir.path() / "items.db");
  {
    auto first = connection.prepare_cached(kByValue);
    ASSERT_TRUE(first);
    first->bind(1, 2);
    auto row = first->step();
    ASSERT_TRUE(row && *row);
    EXPECT_EQ(first->column_text(0), "b");
    // Dropped half read.
  }
  {
    auto again = connection.prepare_cached(kByValue);
    ASSERT_TRUE(again);
    // The binding of 2 is gone: NULL matches nothing.
    EXPECT_EQ(names(*again), std::vector<std::string>{});
    ASSERT_TRUE(again->reset());
    again->bind(1, 1);
    auto outer = again->step();
    ASSERT_TRUE(outer && *outer);
    EXPECT_EQ(again->column_text(0), "a");
    auto inner = connection.prepare_cached(kByValue);
    ASSERT_TRUE(inner);
    inner->bind(1, 3);
    EXPECT_EQ(names(*inner), std::vector<std::string>{"c"});
    // The outer statement kept its place.
    auto next = again->step();
    ASSERT_TRUE(next && *next);
    EXPECT_EQ(again->column_text(0), "b");
  }
  // A moved connection keeps lending its statements.
  Connection moved = std::move(connection);
  auto after_move = moved.prepare_cached(kByValue);
  ASSERT_TRUE(after_move);
  after_move->bind(1, 2);
  EXPECT_EQ(names(*after_move), (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(moved.prepare_cached("SELECT nothing FROM nowhere"));
}

// A statement given back half read must not hold its read open: another connection's writes are
// seen by the next use, and a checkpoint can empty the log.
TEST(StatementCache, AStatementGivenBackHoldsNoReadOpen) {
  testing::TempFolder dir;
  auto reader = items_database(dir.path() / "items.db");
  auto writer = Connection::open(dir.path() / "items.db");
  ASSERT_TRUE(writer);
  {
    auto first = reader.prepare_cached(kByValue);
    ASSERT_TRUE(first);
    first->bind(1, 1);
    auto row = first->step();
    ASSERT_TRUE(row && *row);
  }
  ASSERT_TRUE(writer->exec("INSERT INTO items VALUES ('d', 4)"));
  auto checkpoint = writer->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  ASSERT_TRUE(checkpoint);
  auto result = checkpoint->step();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(checkpoint->column_int(0), 0) << "the checkpoint was blocked by an open read";
  auto again = reader.prepare_cached(kByValue);
  ASSERT_TRUE(again);
  again->bind(1, 4);
  EXPECT_EQ(names(*again), std::vector<std::string>{"d"});
}

}  // namespace
}  // namespace zuvo::db
