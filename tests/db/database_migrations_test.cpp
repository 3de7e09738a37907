/*
 * Checks how db_open brings a database file to schema version 10 and what it does with backups on
 * the way. Files are built at an older version by running only the first migrations, then opened,
 * and the result is compared with a newly created database. Other tests cover a file that is too
 * new, a migration that fails halfway, the pruning of old backups and the form of their names.
 * Several tests reopen the file with a plain connection, because db_open would migrate it again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "db/backup_names.hpp"
#include "db/database.hpp"
#include "database_test_support.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

// Keeps the order of db_backups_list, which the pruning test below expects to be newest first.
std::vector<std::string> backup_names(const std::filesystem::path& db_path) {
  std::vector<std::string> names;
  for (const auto& path : db_backups_list(db_path)) names.push_back(path.filename().string());
  return names;
}

TEST(DatabaseMigrations, EveryEarlierVersionReachesTheSameSchema) {
  TempFolder folder;
  auto fresh_path = folder / "fresh.db";
  auto fresh = db_open(fresh_path);
  ASSERT_TRUE(fresh) << fresh.error().error.message();
  // This is the yardstick for the loop below. It includes the stored SQL text, so an upgraded file
  // must match in the wording of its schema as well as in its names.
  const auto expected_schema = testing::schema_of(*fresh);
  EXPECT_EQ(testing::query_int(*fresh, "PRAGMA user_version"), 10);
  EXPECT_EQ(testing::query_text(*fresh, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(testing::query_int(*fresh, "PRAGMA foreign_keys"), 1);
  EXPECT_TRUE(backup_names(fresh_path).empty()) << "a new file needs no backup";
  struct stat info {};
  ASSERT_EQ(::stat(fresh_path.c_str(), &info), 0);
  // Only the owner may read or write the file; the backups below are held to the same mode.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  for (std::uint32_t version = 0; version <= 10; ++version) {
    SCOPED_TRACE(version);
    auto path = folder / ("v" + std::to_string(version) + ".db");
    testing::make_database_at(path, version);
    auto opened = db_open(path);
    ASSERT_TRUE(opened) << opened.error().error.message();
    EXPECT_EQ(testing::query_int(*opened, "PRAGMA user_version"), 10);
    EXPECT_EQ(testing::schema_of(*opened), expected_schema);
    auto backups = backup_names(path);
    // Version 0 has had no migration run on it and version 10 has none left to run, so neither
    // gets a backup. A file at version 4, for example, gets exactly one, ending in "-v4".
    if (version == 0 || version == 10) {
      EXPECT_TRUE(backups.empty());
    } else {
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_TRUE(backups[0].ends_with("-v" + std::to_string(version))) << backups[0];
      EXPECT_EQ(testing::user_version(db_backups_list(path)[0]), version) << "the backup keeps the old version";
      struct stat backup_info {};
      ASSERT_EQ(::stat(db_backups_list(path)[0].c_str(), &backup_info), 0);
      EXPECT_EQ(backup_info.st_mode & 0777, 0600u);
    }
  }
}

TEST(DatabaseMigrations, SchemaHoldsEveryTableIndexAndConstraint) {
  TempFolder folder;
  auto connection = db_open(folder / "zuvo.db").value();
  auto names = [&](const char* type) {
    // The inner query sorts the names, so the result does not depend on creation order. SQLite's
    // own objects, such as automatic indexes, are left out. A new table or index has to be added
    // to the lists below at its alphabetical place.
    auto statement = connection
                         .prepare(std::string("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                                              "WHERE type = '") +
                                  type + "' AND name NOT LIKE 'sqlite_%' ORDER BY name)")
                         .value();
    EXPECT_TRUE(statement.step().value());
    return statement.column_text(0);
  };
  EXPECT_EQ(names("table"),
            "agent_profiles agent_runs audit_log bookmarks composer_messages composer_targets mcp_servers "
            "memory_entries recent_projects settings tool_rules vantor_edges vantor_events vantor_missions "
            "vantor_tasks workspace_sessions workspace_trust worktree_missions worktrees");
  EXPECT_EQ(names("index"),
            "agent_runs_profile audit_log_ts bookmarks_created composer_messages_target memory_entries_by_scope "
            "vantor_edges_by_mission vantor_events_by_mission vantor_missions_by_repo vantor_tasks_by_mission "
            "worktrees_by_mission worktrees_by_repo");
  // group_concat over no rows still returns one row, holding NULL, so the step in the lambda
  // succeeds and the text is empty.
  EXPECT_EQ(names("trigger"), "");
  EXPECT_EQ(names("view"), "");

  // Deleting a teammate deletes its runs; the CHECKs refuse words outside their lists.
  ASSERT_TRUE(connection.exec(
      "INSERT INTO agent_profiles (name, engine, created_ms, updated_ms) VALUES ('Ada', 'claude', 1, 1);"
      "INSERT INTO agent_runs (profile_id, engine, cwd, started_ms) VALUES (1, 'claude', '/w', 1);"
      "DELETE FROM agent_profiles WHERE id = 1;"));
  // The cascade works only while foreign_keys is on, which SQLite sets per connection.
  EXPECT_EQ(testing::query_int(connection, "SELECT count(*) FROM agent_runs"), 0);
  // The two names differ only in case. "Ada" was deleted above, so it cannot be what causes the
  // refusal.
  EXPECT_FALSE(connection.exec("INSERT INTO agent_profiles (name, engine, created_ms, updated_ms) VALUES ('ada', 'x', 1, 1);"
                               "INSERT INTO agent_profiles (name, engine, created_ms, updated_ms) VALUES ('ADA', 'x', 1, 1)"));
  // No profile 99 exists, so the foreign key refuses the run.
  EXPECT_FALSE(connection.exec("INSERT INTO agent_runs (profile_id, engine, cwd, started_ms) VALUES (99, 'x', '/', 1)"));
  EXPECT_FALSE(connection.exec(
      "INSERT INTO memory_entries (scope, scope_id, kind, source, text, created_ms, updated_ms) "
      "VALUES ('folder', 'x', 'note', 'user', 't', 1, 1)"));
  EXPECT_FALSE(connection.exec(
      "INSERT INTO mcp_servers (id, name, transport, created_ms, updated_ms) VALUES ('a', 'a', 'ws', 1, 1)"));
  EXPECT_FALSE(connection.exec("INSERT INTO tool_rules (pattern, decision, created_ms) VALUES ('*', 'Allow', 1)"));
  EXPECT_FALSE(connection.exec(
      "INSERT INTO vantor_tasks (id, mission_id, key, position, title, detail, scope, engine, state, rounds, updated_ms) "
      "VALUES ('m-t1', 'm', 't1', 0, 'a', '', '[]', 'claude', 'pending', 0, 1),"
      "       ('m-t1b', 'm', 't1', 1, 'b', '', '[]', 'claude', 'pending', 0, 1)"));
  ASSERT_TRUE(connection.exec(
      "INSERT INTO composer_messages (target, text, position, state, created_ms, updated_ms) VALUES ('p', 't', 1, "
      "'pending', 1, 1)"));
  // The insert above names none of these three columns, so this reads their defaults: 0, NULL and
  // 0.
  EXPECT_EQ(testing::query_text(connection,
                                "SELECT attempts || ',' || ifnull(last_error, 'null') || ',' || interrupt FROM composer_messages"),
            "0,null,0");
}

TEST(DatabaseMigrations, NewerSchemaIsRefusedAndLeftByteForByte) {
  TempFolder folder;
  auto path = folder / "zuvo.db";
  testing::make_database_at(path, 10);
  {
    // The scope closes the connection before the bytes are read below. Closing the last connection
    // moves the WAL content into the main file, so the new version number is part of the
    // comparison.
    auto connection = db::Connection::open(path).value();
    ASSERT_TRUE(connection.exec("PRAGMA user_version = 11"));
  }
  // A newer file that never used WAL: switching its journal mode would rewrite its header.
  auto rollback_path = folder / "rollback.db";
  {
    auto connection = db::Connection::open(rollback_path).value();
    ASSERT_TRUE(connection.exec("CREATE TABLE t (x); PRAGMA user_version = 11"));
  }
  for (const auto& file : {path, rollback_path}) {
    const auto before = testing::file_bytes(file);
    auto opened = db_open(file);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().error.kind(), ErrorKind::Internal);
    EXPECT_EQ(opened.error().error.message(),
              "database schema v11 is newer than this build supports (v10); refusing to open. Run the newer "
              "ZUVOFORGE build, or restore a backup taken before it migrated this file.");
    // The version is checked before anything is copied or changed, so there is no backup to
    // report.
    EXPECT_FALSE(opened.error().backup);
    EXPECT_EQ(testing::file_bytes(file), before);
    EXPECT_TRUE(db_backups_list(file).empty());
  }
}

TEST(DatabaseMigrations, BackupsKeepTheThreeNewestAndNeverShareAName) {
  TempFolder folder;
  auto path = folder / "zuvo.db";
  const char* old_stamps[] = {"20240101-000000-000-v3", "20240102-000000-000-v4", "20240103-000000-000-v5",
                              "20240104-000000-000-v6", "20240105-000000-000-v7"};
  for (auto stamp : old_stamps) testing::write_file(folder / (std::string("zuvo.db.backup-") + stamp), "old");
  // Its stamp is newer than all the others, but it belongs to another database, so it must neither
  // be deleted nor take one of the three places.
  testing::write_file(folder / "other.db.backup-20990101-000000-000-v1", "not ours");
  // Opening at version 7 adds a sixth backup. Three stay: the new one and those of 5 and 4
  // January; the ones of 1 to 3 January are deleted.
  testing::make_database_at(path, 7);
  ASSERT_TRUE(db_open(path));
  auto names = backup_names(path);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[0].ends_with("-v7"));
  // The new backup carries the current time, which tells it apart from the old one that also ends
  // in "-v7".
  EXPECT_FALSE(names[0].starts_with("zuvo.db.backup-2024"));
  EXPECT_EQ(names[1], "zuvo.db.backup-20240105-000000-000-v7");
  EXPECT_EQ(names[2], "zuvo.db.backup-20240104-000000-000-v6");
  EXPECT_TRUE(std::filesystem::exists(folder / "other.db.backup-20990101-000000-000-v1"));

  // Two backups formed within one millisecond: the second takes the next millisecond.
  const std::int64_t ms = 1735913703007;  // 2025-01-03 14:15:03.007 UTC
  auto first = db_backup_reserve(path, ms, 7);
  // The first call has already taken the name ending in 007, even though no backup was written to
  // it, so this one moves on to 008.
  auto second = db_backup_reserve(path, ms, 7);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->filename(), "zuvo.db.backup-20250103-141503-007-v7");
  EXPECT_EQ(second->filename(), "zuvo.db.backup-20250103-141503-008-v7");
}

TEST(DatabaseMigrations, NamesOfBackupsAndSiblings) {
  struct Case {
    std::int64_t ms;
    const char* stamp;
  };
  // The last three digits of the time are the milliseconds, padded with zeros: 1735913703007 ends
  // in "-007". The stamp is in UTC, so the result does not depend on the machine's time zone.
  const Case stamps[] = {{0, "19700101-000000-000"},
                         {1735913703007, "20250103-141503-007"},
                         {951782400999, "20000229-000000-999"},  // leap day
                         {4102444799000, "20991231-235959-000"}};
  for (const auto& c : stamps) EXPECT_EQ(db_backup_name_time(c.ms), c.stamp) << c.ms;
  EXPECT_EQ(db_sibling_path("/d/zuvo.db", "-wal"), std::filesystem::path("/d/zuvo.db-wal"));
  // A path without a file name falls back to "zuvo.db".
  EXPECT_EQ(db_sibling_path("/d/", ".broken-x"), std::filesystem::path("/d/zuvo.db.broken-x"));
  EXPECT_EQ(db_sibling_path("zuvo.db", "-shm"), std::filesystem::path("zuvo.db-shm"));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(db_backups_list("/no/such/folder/zuvo.db").empty());
}

TEST(DatabaseMigrations, FailedMigrationLeavesThePreviousVersion) {
  TempFolder folder;
  auto path = folder / "zuvo.db";
  testing::make_database_at(path, 7);
  std::vector<Migration> list(migrations().begin(), migrations().end());
  // The list starts with migration 1, so index 8 is migration 9. Its first statement succeeds and
  // its second fails, which leaves something to roll back.
  list[8].script = "CREATE TABLE vantor_missions (id TEXT PRIMARY KEY); INSERT INTO no_such_table VALUES (1);";

  auto opened = db_open(path, list);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().error.kind(), ErrorKind::Internal);
  EXPECT_TRUE(opened.error().error.message().starts_with("migration 0009_vantor failed: no such table: no_such_table"))
      << opened.error().error.message();
  ASSERT_TRUE(opened.error().backup);
  // The backup is made once, before the first pending migration, so it holds version 7 although
  // the file itself gets as far as 8.
  EXPECT_TRUE(opened.error().backup->filename().string().ends_with("-v7"));
  EXPECT_TRUE(std::filesystem::exists(*opened.error().backup));

  auto connection = db::Connection::open(path).value();
  // Each migration commits on its own: 8 went through and stays, and only 9 is undone.
  EXPECT_EQ(testing::query_int(connection, "PRAGMA user_version"), 8);
  EXPECT_EQ(testing::query_int(connection, "SELECT count(*) FROM sqlite_master WHERE name = 'mcp_servers'"), 1);
  EXPECT_EQ(testing::query_int(connection, "SELECT count(*) FROM sqlite_master WHERE name = 'vantor_missions'"), 0)
      << "the failed script's first statement is rolled back with it";
}

}  // namespace
}  // namespace zuvo
