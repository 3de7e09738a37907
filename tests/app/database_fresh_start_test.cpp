/*
 * Checks what happens at start-up when the SQLite database cannot be opened. `db_open_at_start` is
 * run on prepared temporary folders with a dialog host whose answer is fixed: No must leave the
 * files as they were, Yes must rename them and try a new database. The tests then compare the
 * texts shown, the files on disk and the audit log. The last test calls `db_open` directly, with
 * no dialog in between.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/database_start.hpp"
#include "db/audit_log.hpp"
#include "db/backup_names.hpp"
#include "db/database.hpp"
#include "db/database_test_support.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

// Answers every question with `answer` and keeps what was shown.
class ScriptedDialogs final : public DialogHost {
 public:
  explicit ScriptedDialogs(bool answer) : answer_(answer) {}
  bool message_box(const std::string& text, bool ask) override {
    shown.push_back({text, ask});
    // A plain notice returns false whatever the fixed answer is, so one object made with `true`
    // can serve both the Yes to a question and a notice that follows it.
    return ask && answer_;
  }
  struct Shown {
    std::string text;
    bool ask;
  };
  std::vector<Shown> shown;

 private:
  bool answer_;
};

// Every file of the folder with its bytes.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename()] = testing::file_bytes(entry.path());
  }
  return files;
}

std::vector<std::string> folder_listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DatabaseFreshStart, NoQuitsAndMovesNothing) {
  TempFolder folder;
  // Bytes that lack SQLite's header make the open fail with `file is not a database`. The file
  // must not be empty, because SQLite takes an empty file for a new database.
  testing::write_file(folder / "zuvo.db", std::string(4096, 'x'));
  testing::write_file(folder / "zuvo.db-wal", "wal bytes");
  const auto before = folder_contents(folder.path());

  ScriptedDialogs dialogs(false);
  auto opened = db_open_at_start(dialogs, folder.path());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, 1);
  auto after = folder_contents(folder.path());
  after.erase("zuvo.db-shm");  // SQLite's shared-memory index, rebuilt at every open
  EXPECT_EQ(after, before);
  ASSERT_EQ(dialogs.shown.size(), 1u) << "a No shows nothing further";
  EXPECT_TRUE(dialogs.shown[0].ask);
  const auto path = (folder / "zuvo.db").string();
  EXPECT_EQ(dialogs.shown[0].text,
            "ZUVOFORGE could not open its database.\n\nError: database error: file is not a database\n\nDatabase: " +
                path +
                "\nBackup taken before migrating: none (no migration was started)\n\nYes: start with a fresh, empty "
                "database. The current file is kept next to it, renamed to zuvo.db.broken-<time>; "
                "docs/architecture/MIGRATIONS.md explains how to restore it or a backup.\n\nNo: quit and change "
                "nothing.");
}

TEST(DatabaseFreshStart, YesMovesTheFileAndItsSideFilesAndStartsAfresh) {
  TempFolder folder;
  testing::write_file(folder / "zuvo.db", std::string(4096, 'x'));
  testing::write_file(folder / "zuvo.db-wal", "wal bytes");

  ScriptedDialogs dialogs(true);
  auto opened = db_open_at_start(dialogs, folder.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(testing::query_int(*opened, "PRAGMA user_version"), 10);

  std::string broken, broken_wal;
  for (const auto& name : folder_listing(folder.path())) {
    if (!name.starts_with("zuvo.db.broken-")) continue;
    // The side files share the renamed database's prefix, so the suffix tells them apart: the
    // `-wal` name is kept for the stamp check, a `-shm` name is ignored.
    if (name.ends_with("-wal")) broken_wal = name;
    else if (!name.ends_with("-shm")) broken = name;
  }
  ASSERT_FALSE(broken.empty());
  EXPECT_EQ(broken_wal, broken + "-wal") << "both files carry the same stamp";
  EXPECT_EQ(testing::file_bytes(folder / broken), std::string(4096, 'x'));
  EXPECT_EQ(testing::file_bytes(folder / broken_wal), "wal bytes");

  // The new database starts with one audit row, the trace of the replacement: it keeps the error
  // and the path of the old file.
  auto rows = audit_list(*opened, std::nullopt).value();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].actor, "app");
  EXPECT_EQ(rows[0].action, "db.recreate");
  EXPECT_EQ(rows[0].target, (folder / "zuvo.db").string());
  EXPECT_EQ(rows[0].detail,
            "database error: file is not a database; previous database kept at " + (folder / broken).string());
}

TEST(DatabaseFreshStart, QuestionNamesTheBackupOfAFailedMigrationAndAFailedRetryIsFatal) {
  TempFolder folder;
  testing::make_database_at(folder / "zuvo.db", 7);
  std::vector<Migration> list(migrations().begin(), migrations().end());
  // `list` is a copy, so the shared migrations stay whole. Index 8 is migration 0009, which a
  // version 7 file still has to run. After the Yes, the fresh file is given the same list and
  // stops at the same script.
  list[8].script = "SELECT * FROM no_such_table";

  ScriptedDialogs dialogs(true);
  auto opened = db_open_at_start(dialogs, folder.path(), list);
  ASSERT_FALSE(opened) << "the fresh file fails the same migration";
  EXPECT_EQ(opened.error().code, 1);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  auto backups = db_backups_list(folder / "zuvo.db");
  // The failed run on the fresh file leaves no second backup, so the single path found on disk is
  // the one the question must name.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_NE(dialogs.shown[0].text.find("Error: migration 0009_vantor failed: no such table: no_such_table\n"),
            std::string::npos);
  EXPECT_NE(dialogs.shown[0].text.find("Backup taken before migrating: " + backups[0].string() + "\n"),
            std::string::npos);
  EXPECT_FALSE(dialogs.shown[1].ask);
  EXPECT_EQ(dialogs.shown[1].text,
            "ZUVOFORGE could not open its database and has to quit.\n\nError: migration 0009_vantor failed: no such "
            "table: no_such_table\n\nDatabase: " +
                (folder / "zuvo.db").string());
}

TEST(DatabaseFreshStart, FolderThatCannotBeMadeIsAnIoErrorThatChangesNothing) {
  TempFolder folder;
  testing::write_file(folder / "plain-file", "x");
  // `plain-file` is a regular file, so no `data` folder can be made beneath it. The error names
  // that folder, not the database file.
  auto opened = db_open(folder / "plain-file" / "data" / "zuvo.db");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().error.kind(), ErrorKind::Io);
  EXPECT_TRUE(opened.error().error.message().starts_with("i/o error: " + (folder / "plain-file" / "data").string()))
      << opened.error().error.message();
  EXPECT_EQ(testing::file_bytes(folder / "plain-file"), "x");
}

}  // namespace
}  // namespace zuvo
