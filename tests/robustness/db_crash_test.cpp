// The database killed mid-write: a child runs the real writers in a loop and is killed with
// SIGKILL at random moments; after each kill the file must pass integrity_check, hold every unit the
// child saw committed, whole, and nothing that was rolled back or never committed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "db/settings_store.hpp"
#include "platform/unique_fd.hpp"
#include "robustness/sweep_mode.hpp"
#include "support/temp_folder.hpp"
#include "workspace/recent.hpp"

namespace zuvo {
namespace {

// Unit number -> whether the row found for it is whole.
using Entries = std::map<std::int64_t, bool>;

// One table the program writes. A later table joins with one row in kWriters.
struct CrashWriter {
  std::string_view table;
  Status (*write)(db::Connection&, std::int64_t unit);
  Entries (*entries)(db::Connection&);
  // A table that trims its oldest rows keeps this many of the newest.
  std::int64_t keeps_newest = std::numeric_limits<std::int64_t>::max();
};

std::string payload(std::int64_t unit) { return std::string(200 + unit % 97, static_cast<char>('a' + unit % 26)); }

Status write_setting(db::Connection& connection, std::int64_t unit) {
  return settings_write(connection, "crash", "u" + std::to_string(unit),
                        nlohmann::json{{"unit", unit}, {"pad", payload(unit)}});
}

Entries setting_entries(db::Connection& connection) {
  Entries out;
  auto scope = settings_read_scope(connection, "crash");
  if (!scope) return out;
  for (const auto& [key, value] : scope->items()) {
    auto unit = std::stoll(key.substr(1));
    out[unit] = value.is_object() && value.value("unit", -1) == unit && value.value("pad", "") == payload(unit);
  }
  return out;
}

Status write_audit(db::Connection& connection, std::int64_t unit) {
  return audit_log_insert(connection, "user", "crash.write", std::to_string(unit), payload(unit));
}

Entries audit_entries(db::Connection& connection) {
  Entries out;
  auto statement = connection.prepare("SELECT target, detail FROM audit_log WHERE action = 'crash.write'").value();
  while (statement.step().value()) {
    auto unit = std::stoll(statement.column_text(0));
    auto detail = statement.column_optional_text(1);
    out[unit] = !out.contains(unit) && detail && *detail == payload(unit);
  }
  return out;
}

Status write_recent(db::Connection& connection, std::int64_t unit) {
  return workspace::recent_record(connection, "/crash/" + std::to_string(unit), "p" + payload(unit), unit);
}

Entries recent_entries(db::Connection& connection) {
  Entries out;
  auto list = workspace::recent_list(connection);
  if (!list) return out;
  for (const auto& project : *list) {
    if (!project.path.starts_with("/crash/")) continue;
    auto unit = std::stoll(project.path.substr(7));
    out[unit] = project.name == "p" + payload(unit) && project.last_opened_ms == unit;
  }
  return out;
}

const CrashWriter kWriters[] = {
    {"settings", write_setting, setting_entries},
    {"audit_log", write_audit, audit_entries},
    {"recent_projects", write_recent, recent_entries, workspace::kRecentUnpinnedKept},
};

// What the child reports once the file is open and migrated.
constexpr std::int64_t kOpened = -1;

// Every fifth unit is written and then rolled back: it must never be found.
bool rolled_back(std::int64_t unit) { return unit % 5 == 3; }

// The child: opens the file as the program does and writes units from `first` on, each in one
// transaction over every table, telling the parent each unit once its COMMIT returned.
[[noreturn]] void write_until_killed(const std::filesystem::path& path, std::int64_t first, int report_fd) {
  auto opened = db_open(path);
  if (!opened) ::_exit(3);
  const std::int64_t ready = kOpened;
  if (::write(report_fd, &ready, sizeof ready) != sizeof ready) ::_exit(6);
  for (std::int64_t unit = first;; ++unit) {
    if (rolled_back(unit)) {
      if (!opened->exec("BEGIN IMMEDIATE")) ::_exit(4);
      for (const auto& writer : kWriters) (void)writer.write(*opened, unit);
      if (!opened->exec("ROLLBACK")) ::_exit(4);
      continue;
    }
    auto written = db::in_transaction(*opened, [&]() -> Status {
      for (const auto& writer : kWriters)
        if (auto done = writer.write(*opened, unit); !done) return done;
      return {};
    });
    if (!written) ::_exit(5);
    if (::write(report_fd, &unit, sizeof unit) != sizeof unit) ::_exit(6);
    if (unit % 16 == 0) (void)opened->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
}

// Reads the units the child reports until `until` (or, with `until_open`, until it has opened the
// file), then (after the kill) whatever is left.
void read_reports(int fd, std::chrono::steady_clock::time_point until, std::set<std::int64_t>& committed,
                  bool until_open = false) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd poll_fd{fd, POLLIN, 0};
    int ready = ::poll(&poll_fd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready <= 0) return;
    std::int64_t unit = 0;
    auto got = ::read(fd, &unit, sizeof unit);
    if (got != sizeof unit) return;
    if (unit == kOpened) {
      if (until_open) return;
      continue;
    }
    committed.insert(unit);
  }
}

TEST(DatabaseCrash, KilledWritersLeaveEveryCommittedUnitAndNothingElse) {
  const auto seed = testing::sweep_seed();
  const int kills = testing::sweep_count(30, 1000);
  SCOPED_TRACE(testing::seed_note(seed));
  std::mt19937_64 random(seed);
  testing::TempFolder folder;
  const auto path = folder / "zuvo.db";

  std::set<std::int64_t> committed;  // every unit a child saw committed, over all kills
  std::int64_t first = 0;
  int integrity_ok = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " from unit " + std::to_string(first));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    platform::UniqueFd reports(fds[0]), report_writer(fds[1]);
    // One kill in eight may land while the file is opened or migrated; the rest while it is written,
    // some after lives long enough to checkpoint.
    const bool while_opening = random() % 8 == 0;
    auto life = std::chrono::microseconds(random() % 4 == 0 ? random() % 400'000 : random() % 60'000);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) write_until_killed(path, first, report_writer.release());
    report_writer.reset();
    std::set<std::int64_t> seen;
    if (!while_opening) read_reports(reports.get(), std::chrono::steady_clock::now() + std::chrono::seconds(30), seen, true);
    read_reports(reports.get(), std::chrono::steady_clock::now() + life, seen);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
    read_reports(reports.get(), std::chrono::steady_clock::now(), seen);

    // The unit after the last reported one may have committed without being reported.
    std::int64_t in_flight = seen.empty() ? first : *seen.rbegin() + 1;
    while (rolled_back(in_flight)) ++in_flight;
    committed.insert(seen.begin(), seen.end());

    auto connection = db::Connection::open(path);
    ASSERT_TRUE(connection) << connection.error().message();
    auto check = connection->prepare("PRAGMA integrity_check").value();
    ASSERT_TRUE(check.step().value());
    ASSERT_EQ(check.column_text(0), "ok");
    ++integrity_ok;
    if (!connection->prepare("SELECT 1 FROM sqlite_master WHERE name = 'recent_projects'").value().step().value()) {
      ASSERT_TRUE(committed.empty()) << "units were reported before the schema existed";
      continue;  // killed before the first migration committed
    }

    // The unit in flight counts as committed when every table has it (and only then), before the
    // tables that trim their oldest rows are checked.
    std::map<std::string_view, Entries> found;
    bool any = false, all = true;
    for (const auto& writer : kWriters) {
      found[writer.table] = writer.entries(*connection);
      any |= found[writer.table].contains(in_flight);
      all &= found[writer.table].contains(in_flight);
    }
    EXPECT_EQ(any, all) << "unit " << in_flight << " committed in some tables only";
    if (all) committed.insert(in_flight);
    for (const auto& writer : kWriters) {
      SCOPED_TRACE(std::string(writer.table));
      const auto& entries = found[writer.table];
      for (const auto& [unit, whole] : entries) {
        EXPECT_TRUE(whole) << "unit " << unit << " is there only in part";
        EXPECT_FALSE(rolled_back(unit)) << "rolled-back unit " << unit << " is there";
        EXPECT_TRUE(committed.contains(unit) || unit == in_flight) << "unit " << unit << " never committed";
      }
      std::int64_t kept = 0;
      for (auto unit = committed.rbegin(); unit != committed.rend() && kept < writer.keeps_newest; ++unit, ++kept)
        EXPECT_TRUE(entries.contains(*unit)) << "committed unit " << *unit << " is missing";
    }
    if (::testing::Test::HasFailure()) return;
    first = in_flight + 1;
  }
  RecordProperty("kills", kills);
  RecordProperty("committed_units", static_cast<int>(committed.size()));
  std::cout << "database crash sweep: " << kills << " kills, " << committed.size() << " committed units, "
            << integrity_ok << " integrity checks ok (seed " << seed << ")\n";
}

}  // namespace
}  // namespace zuvo
