// Which commits sync the write-ahead log: only those made durable, and the level the database
// runs at is back afterwards, whether the transaction committed, failed or was a caller's.
#include <gtest/gtest.h>

#include <functional>

#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "db/durable_writes.hpp"
#include "support/sync_counting_vfs.hpp"
#include "support/temp_folder.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

constexpr std::int64_t kNormal = 1;

// The first column of the one row `sql` gives.
std::int64_t scalar(db::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql).value();
  EXPECT_TRUE(statement.step().value()) << sql;
  return statement.column_int(0);
}

struct DurableWritesTest : ::testing::Test {
  // Members are built in this order and destroyed in reverse: the counting VFS exists before the
  // database opens, and both it and the folder outlive the open connection.
  testing::SyncCountingVfs vfs;
  TempFolder folder;
  db::Database database{db_open(folder / "zuvo.db").value()};

  void SetUp() override { ASSERT_TRUE(database.lock()->exec("CREATE TABLE scratch (x INTEGER)")); }

  static Status insert(db::Connection& connection, int x) {
    return connection.exec("INSERT INTO scratch VALUES (" + std::to_string(x) + ")");
  }
  // Rows of the scratch table and the audit log together.
  std::int64_t written() {
    // The connection is held until this returns, so the tests call it at points where they hold
    // none themselves.
    auto connection = database.lock();
    // Both tables are summed because the audit case adds no scratch row; one "it grew" check then
    // fits every case.
    return scalar(*connection, "SELECT (SELECT count(*) FROM scratch) + (SELECT count(*) FROM audit_log)");
  }
};

TEST_F(DurableWritesTest, OnlyDurableCommitsSyncTheLog) {
  struct Case {
    const char* what;
    std::function<Status(db::Database&)> write;
    int syncs;
  };
  const Case cases[] = {
      {"a plain insert", [](auto& d) { return insert(*d.lock(), 1); }, 0},
      {"an insert while marked durable",
       [](auto& d) {
         // The mark is declared after the connection and so ends first, while the connection is
         // still held. The insert has committed by then, because the return value is computed
         // before either is destroyed.
         auto connection = d.lock();
         db::DurableWrites durable(*connection);
         return insert(*connection, 1);
       },
       1},
      {"a transaction",
       [](auto& d) {
         auto connection = d.lock();
         return db::in_transaction(*connection, [&] { return insert(*connection, 1); });
       },
       0},
      {"a durable transaction of two inserts",
       [](auto& d) {
         auto connection = d.lock();
         // Two inserts but one commit, hence 1 sync and not 2.
         return db::durable_transaction(*connection, [&]() -> Status {
           if (auto first = insert(*connection, 1); !first) return first;
           return insert(*connection, 2);
         });
       },
       1},
      // SQLite keeps the level inside a transaction: the caller's commit decides.
      {"marked durable inside a caller's transaction",
       [](auto& d) {
         auto connection = d.lock();
         return db::in_transaction(*connection, [&] {
           db::DurableWrites durable(*connection);
           return insert(*connection, 1);
         });
       },
       0},
      {"the audit log's own write",
       [](auto& d) {
         // Nothing from this call is handed on, so a lost write would show only in the row count
         // check after it.
         audit_log_write(d, "git.init");
         return Status{};
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case runs on the same database, so counts are compared as differences from here.
    auto syncs = vfs.wal_syncs();
    auto written = this->written();
    ASSERT_TRUE(c.write(database));
    EXPECT_EQ(vfs.wal_syncs() - syncs, c.syncs);
    EXPECT_GT(this->written(), written);
    auto connection = database.lock();
    EXPECT_EQ(scalar(*connection, "PRAGMA synchronous"), kNormal);
    EXPECT_FALSE(connection->in_transaction());
  }
}

TEST_F(DurableWritesTest, AFailedDurableTransactionRollsBackAndPutsTheLevelBack) {
  auto connection = database.lock();
  // The first insert succeeds, which gives the rollback a row to undo; the second fails on the
  // missing table.
  auto failed = db::durable_transaction(*connection, [&]() -> Status {
    if (auto first = insert(*connection, 1); !first) return first;
    return connection->exec("INSERT INTO no_such_table VALUES (1)");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(scalar(*connection, "SELECT count(*) FROM scratch"), 0);
  EXPECT_FALSE(connection->in_transaction());
  EXPECT_EQ(scalar(*connection, "PRAGMA synchronous"), kNormal);
  // Checks the restored level by its effect as well: a plain insert now must add no sync.
  auto syncs = vfs.wal_syncs();
  ASSERT_TRUE(insert(*connection, 1));
  EXPECT_EQ(vfs.wal_syncs(), syncs);
}

}  // namespace
}  // namespace zuvo
