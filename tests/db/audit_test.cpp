/*
 * Writes audit rows to a database in a temporary folder and reads them back through the audit_list
 * command, as a client would. Rows get in by two ways: audit_log_insert works on a connection the
 * caller has locked and returns its errors, while audit_log_write takes the database, locks it
 * itself and drops a failure. A caller must therefore not hold the lock when it uses the writer or
 * runs the command.
 */
#include <gtest/gtest.h>

#include "db/audit_log.hpp"
#include "database_test_support.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;
using testing::run_command;

TEST(AuditLog, RowsComeBackNewestFirstInTheirJsonForm) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  auto& database = *app->state()->db;
  // Taken ahead of the writes as a lower bound for their times. Both rows may fall in the same
  // millisecond, so the order is checked by id.
  const auto before = now_ms();
  // Without a target and detail the row stores none, which the JSON shows as null. The writer
  // names no actor, and the row says "user".
  audit_log_write(database, "git.init");
  audit_log_write(database, "fs.move", "/w/a.txt", "to /w/b.txt");

  auto answer = run_command(app, "audit_list", nlohmann::json::object());
  ASSERT_TRUE(answer.ok);
  ASSERT_EQ(answer.value.size(), 2u);
  const auto& newest = answer.value[0];
  const auto& oldest = answer.value[1];
  EXPECT_EQ(newest["action"], "fs.move");
  EXPECT_EQ(newest["target"], "/w/a.txt");
  EXPECT_EQ(newest["detail"], "to /w/b.txt");
  EXPECT_EQ(oldest["actor"], "user");
  EXPECT_TRUE(oldest["target"].is_null());
  EXPECT_TRUE(oldest["detail"].is_null());
  EXPECT_GE(oldest["tsMs"].get<std::int64_t>(), before);
  EXPECT_GT(newest["id"].get<std::int64_t>(), oldest["id"].get<std::int64_t>());
  std::vector<std::string> keys;
  for (const auto& item : newest.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "tsMs", "actor", "action", "target", "detail"}));
}

TEST(AuditLog, ListingLimitsAndBadArguments) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  {
    // The inner block lets go of the connection before the commands below need it.
    auto connection = app->state()->db->lock();
    // One transaction for all the rows spares SQLite a commit per insert. A failed insert is
    // returned from the lambda, so the assertion sees it.
    ASSERT_TRUE(db::in_transaction(*connection, [&]() -> Status {
      for (int i = 0; i < 5100; ++i) {
        auto row = audit_log_insert(*connection, "plugin:p1", "mcp.call", std::to_string(i), std::nullopt);
        if (!row) return row;
      }
      return {};
    }));
  }
  struct Case {
    nlohmann::json args;
    std::size_t rows;
  };
  // A missing or null limit means 200, 0 is a real limit that gives no rows, and larger values are
  // cut to 5000 without an error, up to the largest u32.
  const Case cases[] = {
      {nlohmann::json::object(), 200}, {{{"limit", nullptr}}, 200},  {{{"limit", 0}}, 0},
      {{{"limit", 3}}, 3},             {{{"limit", 5000}}, 5000},    {{{"limit", 100000}}, 5000},
      {{{"limit", 4294967295u}}, 5000},
  };
  for (const auto& c : cases) {
    auto answer = run_command(app, "audit_list", c.args);
    ASSERT_TRUE(answer.ok) << c.args;
    EXPECT_EQ(answer.value.size(), c.rows) << c.args;
    // An empty list has no front or back to look at.
    if (c.rows == 0) continue;
    EXPECT_EQ(answer.value.front()["target"], "5099") << "newest first";
    // The targets count from 0 to 5099, so a limit of 3 must end at 5097, which is 5100 - 3.
    EXPECT_EQ(answer.value.back()["target"], std::to_string(5100 - c.rows)) << "no gap, no overlap";
  }

  struct Bad {
    nlohmann::json args;
    const char* expected;
  };
  // Whole numbers outside u32 are reported as a bad value, and strings and fractions as a bad
  // type. Neither is cut to the cap or converted.
  const Bad bad[] = {
      {{{"limit", -1}}, "invalid args `limit` for command `audit_list`: invalid value: integer `-1`, expected u32"},
      {{{"limit", 4294967296ULL}},
       "invalid args `limit` for command `audit_list`: invalid value: integer `4294967296`, expected u32"},
      {{{"limit", "5"}}, "invalid args `limit` for command `audit_list`: invalid type: string \"5\", expected u32"},
      {{{"limit", 2.5}}, "invalid args `limit` for command `audit_list`: invalid type: floating point `2.5`, expected u32"},
  };
  for (const auto& b : bad) {
    auto answer = run_command(app, "audit_list", b.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, b.expected);
  }
}

TEST(AuditLog, FailedInsertIsReportedToDirectCallersAndDroppedByTheWriter) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  auto& database = *app->state()->db;
  // With query_only on, SQLite refuses writes but still answers reads, which makes the insert fail
  // without harming the file.
  ASSERT_TRUE(database.lock()->exec("PRAGMA query_only = ON"));
  // The lock is a temporary that ends with this statement, so the writer below can take it.
  auto inserted = audit_log_insert(*database.lock(), "app", "db.recreate", std::nullopt, std::nullopt);
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().kind(), ErrorKind::Db);
  audit_log_write(database, "git.push", "origin", "main");
  ASSERT_TRUE(database.lock()->exec("PRAGMA query_only = OFF"));
  // Shows that the failed write was dropped and not kept for later.
  EXPECT_EQ(testing::query_int(*database.lock(), "SELECT count(*) FROM audit_log"), 0);
  audit_log_write(database, "git.push", "origin", "main");
  EXPECT_EQ(testing::query_int(*database.lock(), "SELECT count(*) FROM audit_log"), 1) << "the lock was let go";
}

}  // namespace
}  // namespace zuvo
