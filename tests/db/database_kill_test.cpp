/*
 * Kills a writing process with SIGKILL at several moments and checks the database file it leaves
 * behind. Each round forks a child that commits batches of 20 rows to the same file, waits for the
 * first commit through a pipe, sleeps a little, kills the child and then inspects the file. The
 * row count carries over from round to round, so it has to grow.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "database_test_support.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

// The child writes until it is killed: batches of audit rows in transactions, with a checkpoint
// now and then, so a kill can land inside a write, a commit or a checkpoint.
[[noreturn]] void write_until_killed(const std::filesystem::path& path, int ready_fd) {
  auto opened = db_open(path);
  // _exit ends the child without running the test framework's exit handlers; codes 3 and 4 tell
  // the parent which step failed.
  if (!opened) ::_exit(3);
  const std::string detail(2000, 'd');
  for (int round = 0;; ++round) {
    auto written = db::in_transaction(*opened, [&]() -> Status {
      for (int i = 0; i < 20; ++i) {
        if (auto row = audit_log_insert(*opened, "user", "test.write", std::to_string(round), detail); !row) return row;
      }
      return {};
    });
    if (!written) ::_exit(4);
    // Sent only after the first commit, so a parent that has read the byte knows that at least 20
    // rows are committed.
    if (round == 0 && ready_fd >= 0) {
      (void)::write(ready_fd, "r", 1);
      ::close(ready_fd);
      ready_fd = -1;
    }
    if (round % 25 == 24) (void)opened->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
}

// No thread exists in this test before the forks, so the child may use SQLite freely.
TEST(DatabaseKill, KillNineNeverLeavesAFileFailingIntegrityCheck) {
  TempFolder folder;
  const auto path = folder / "zuvo.db";
  const int delays_ms[] = {0, 5, 40, 90, 150, 230, 310};
  std::int64_t rows_before = 0;
  for (int delay : delays_ms) {
    SCOPED_TRACE(delay);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    platform::UniqueFd ready(fds[0]), ready_writer(fds[1]);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) write_until_killed(path, ready_writer.release());
    // The parent must close its own write end; otherwise a child that dies early would leave the
    // read below waiting forever instead of seeing end of file.
    ready_writer.reset();
    if (delay > 0) {
      char byte = 0;
      ASSERT_EQ(::read(ready.get(), &byte, 1), 1) << "the writer died before its first commit";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);

    // Opened without db_open, so no migration runs before the check.
    auto connection = db::Connection::open(path).value();
    EXPECT_EQ(testing::query_text(connection, "PRAGMA integrity_check"), "ok");
    // With no delay the kill may land before the table exists, so rows are counted only in the
    // later rounds.
    if (delay > 0) {
      auto rows = testing::query_int(connection, "SELECT count(*) FROM audit_log");
      EXPECT_GT(rows, rows_before) << "committed batches survive the kill";
      EXPECT_EQ(rows % 20, 0) << "a batch is there whole or not at all";
      rows_before = rows;
    }
  }
  auto reopened = db_open(path);
  ASSERT_TRUE(reopened) << reopened.error().error.message();
  EXPECT_EQ(testing::query_int(*reopened, "PRAGMA user_version"), 10);
}

}  // namespace
}  // namespace zuvo
