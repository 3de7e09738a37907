// Opening the one database file: its pragmas, the schema version check, the backup taken before
// migrating, the migrations, and the fresh start offered at start-up when the file is unusable.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>

#include "app/dialogs.hpp"
#include "app/migrations.hpp"
#include "app/sqlite.hpp"
#include "app/startup.hpp"
#include "commands/command_error.hpp"

namespace zuvo {

inline constexpr std::string_view kDatabaseFileName = "zuvo.db";

struct DbOpenError {
  std::filesystem::path path;
  // The backup made in this attempt before a migration failed; none when no migration started.
  std::optional<std::filesystem::path> backup;
  CommandError error;
};

using DbOpenResult = std::expected<db::Connection, DbOpenError>;

// Opens (creating the file 0600 and its folders when missing), checks, backs up and migrates.
DbOpenResult db_open(const std::filesystem::path& path);
// The same with another migration list, so tests can make a migration fail.
DbOpenResult db_open(const std::filesystem::path& path, std::span<const Migration> list);

// The setup sequence's database step on "zuvo.db" in `data_dir`. When the file cannot be opened
// the user is asked whether to start afresh (the old files are moved aside); a No, or a fresh
// start that fails too, gives exit code 1.
std::expected<db::Connection, EarlyExit> db_open_at_start(DialogHost& dialogs,
                                                          const std::filesystem::path& data_dir);
std::expected<db::Connection, EarlyExit> db_open_at_start(DialogHost& dialogs,
                                                          const std::filesystem::path& data_dir,
                                                          std::span<const Migration> list);

// The box that tells the user the program has to quit.
void db_fatal_box(DialogHost& dialogs, const CommandError& error, const std::filesystem::path& path);

// Creates the empty backup file (0600) for a file at `version`, taking the next free millisecond
// when the name of `unix_ms` is taken, and returns its path.
Result<std::filesystem::path> db_backup_reserve(const std::filesystem::path& db_path, std::int64_t unix_ms,
                                                std::uint32_t version);

}  // namespace zuvo
