/*
 * Checks when the audit writer's queued rows reach the database, and in what order. Most tests
 * make the window an hour long, so that time cannot explain a row's arrival and only a flush, a
 * stop or the destructor can. Rows holds the temporary database, and its queries read the table
 * through the same shared Database the writer uses. A writer is declared after its Rows, so it is
 * destroyed first, while the folder still exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "db/audit_writer.hpp"
#include "database_test_support.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

// A window no test waits out: whatever lands in the database got there by a flush or a stop.
constexpr auto kNeverDue = std::chrono::hours(1);

struct Rows {
  TempFolder folder;
  // The folder has to be declared first: the path is needed here, and members are destroyed in
  // reverse order, so this reference to the database goes before the folder does.
  db::SharedDatabase database = std::make_shared<db::Database>(db_open(folder / "zuvo.db").value());

  // "actor action target detail" of every row, oldest first.
  std::vector<std::string> listed() {
    auto connection = database->lock();
    // In SQL, joining text with NULL gives NULL, so a missing target or detail is turned into "-"
    // to keep the row readable.
    auto statement = connection->prepare(
        "SELECT actor || ' ' || action || ' ' || ifnull(target, '-') || ' ' || ifnull(detail, '-') FROM audit_log "
        "ORDER BY id").value();
    std::vector<std::string> out;
    while (statement.step().value()) out.push_back(statement.column_text(0));
    return out;
  }
  std::vector<std::int64_t> times() {
    auto connection = database->lock();
    auto statement = connection->prepare("SELECT ts_ms FROM audit_log ORDER BY id").value();
    std::vector<std::int64_t> out;
    while (statement.step().value()) out.push_back(statement.column_int(0));
    return out;
  }
};

TEST(AuditWriter, FlushWritesQueuedRowsInOrderWithTheirOwnTimes) {
  Rows rows;
  AuditWriter writer(rows.database, kNeverDue);
  auto before = now_ms();
  writer.add("user", "mcp.call", "mcp__a__echo", "allowed");
  // The pause separates the first row's stamp from `second`; without it both could fall in the
  // same millisecond and the strict comparison below would fail.
  std::this_thread::sleep_for(20ms);
  auto second = now_ms();
  writer.add("plugin:p", "mcp.call", std::nullopt, std::nullopt);
  writer.add("user", "mcp.call", "mcp__a__echo", "denied");
  EXPECT_TRUE(rows.listed().empty());

  // The flush does not wait out the window.
  auto flushed = std::async(std::launch::async, [&] { writer.flush(); });
  ASSERT_EQ(flushed.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(rows.listed(), (std::vector<std::string>{"user mcp.call mcp__a__echo allowed", "plugin:p mcp.call - -",
                                                     "user mcp.call mcp__a__echo denied"}));
  auto times = rows.times();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_GE(times[0], before);
  EXPECT_LT(times[0], second);  // stamped when added, not when written
  EXPECT_GE(times[1], second);
  writer.flush();  // nothing queued: returns at once
}

TEST(AuditWriter, RowsGoInWithinTheWindowWithoutAFlush) {
  Rows rows;
  AuditWriter writer(rows.database, 5ms);
  for (int i = 0; i < 3; ++i) writer.add("user", "mcp.call", std::to_string(i), std::nullopt);
  // The loop ends at three rows or after ten seconds, so a writer that never writes shows up as a
  // failed comparison, not as a hang.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (rows.listed().size() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(rows.listed(), (std::vector<std::string>{"user mcp.call 0 -", "user mcp.call 1 -", "user mcp.call 2 -"}));
}

TEST(AuditWriter, StopWritesTheQueueAndLaterRowsGoInAtOnce) {
  Rows rows;
  {
    AuditWriter writer(rows.database, kNeverDue);
    writer.add("user", "mcp.call", "a", std::nullopt);
    writer.add("user", "mcp.call", "b", std::nullopt);
    writer.stop();
    EXPECT_EQ(rows.listed(), (std::vector<std::string>{"user mcp.call a -", "user mcp.call b -"}));
    writer.add("user", "mcp.call", "c", std::nullopt);
    // No flush comes between the add and this count, so the third row was written before add
    // returned.
    EXPECT_EQ(rows.listed().size(), 3u);
    writer.stop();  // a second stop changes nothing
  }
  {
    // Dropping the writer stops it the same way.
    AuditWriter writer(rows.database, kNeverDue);
    writer.add("user", "mcp.call", "d", std::nullopt);
  }
  EXPECT_EQ(rows.listed().back(), "user mcp.call d -");
}

TEST(AuditWriter, ARowTheDatabaseRefusesLeavesTheRestOfItsBatch) {
  Rows rows;
  {
    auto connection = rows.database->lock();
    // ABORT undoes only the failing insert and keeps earlier changes of the same transaction. Rows
    // "a" and "c" have a NULL detail, for which the WHEN condition is not true, so the trigger
    // passes them.
    ASSERT_TRUE(connection->exec("CREATE TRIGGER refuse BEFORE INSERT ON audit_log WHEN NEW.detail = 'refused' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  AuditWriter writer(rows.database, kNeverDue);
  writer.add("user", "mcp.call", "a", std::nullopt);
  writer.add("user", "mcp.call", "b", "refused");
  writer.add("user", "mcp.call", "c", std::nullopt);
  writer.flush();
  EXPECT_EQ(rows.listed(), (std::vector<std::string>{"user mcp.call a -", "user mcp.call c -"}));
}

TEST(AuditWriter, RowsFromManyThreadsAreAllWrittenEachThreadsInItsOrder) {
  Rows rows;
  AuditWriter writer(rows.database);
  constexpr int kThreads = 4;
  constexpr int kEach = 400;  // more than a batch takes
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop changes it. The rest can be captured by reference, since the
    // threads are joined before those variables go away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) writer.add("t" + std::to_string(t), "mcp.call", std::to_string(i), std::nullopt);
    });
  }
  for (auto& thread : threads) thread.join();
  writer.flush();
  auto listed = rows.listed();
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kThreads * kEach));
  // Threads may interleave in the table, so each has its own counter: next[t] is the number
  // expected in the next row from thread t.
  std::vector<int> next(kThreads, 0);
  for (const auto& row : listed) {
    // The actor is "t" and one digit, so this works for at most ten threads.
    int t = row[1] - '0';
    // In "t2 mcp.call 17 -" the match is at 3 and its text is 9 long, so substr(12) gives "17 -",
    // and the cut at the space leaves "17".
    auto number = row.substr(row.find("mcp.call ") + 9);
    number = number.substr(0, number.find(' '));
    ASSERT_EQ(std::stoi(number), next[t]) << row;
    ++next[t];
  }
}

TEST(AuditWriter, TheAuditListingShowsRowsStillQueued) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  auto state = app->state();
  // Replaces the writer the helper installed. With this window the row stays queued unless the
  // command itself gets it written.
  state->audit = std::make_shared<AuditWriter>(state->db, kNeverDue);
  state->audit->add("user", "mcp.call", "mcp__a__echo", "allowed");
  auto answer = testing::run_command(app, "audit_list", nlohmann::json::object());
  ASSERT_TRUE(answer.ok);
  ASSERT_EQ(answer.value.size(), 1u);
  EXPECT_EQ(answer.value[0]["target"], "mcp__a__echo");
}

}  // namespace
}  // namespace zuvo
