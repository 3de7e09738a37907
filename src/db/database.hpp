// Opening the one database file: its pragmas, the schema version check, the backup taken before
// migrating, the migrations, and moving an unusable file aside.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>

#include "common/command_error.hpp"
#include "db/migrations.hpp"
#include "db/sqlite.hpp"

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

// Moves the database and its side files to the ".broken-<stamp>" names. Gives the moved
// database's path, or none when there was no database file.
Result<std::optional<std::filesystem::path>> db_move_aside(const std::filesystem::path& path);

// Creates the empty backup file (0600) for a file at `version`, taking the next free millisecond
// when the name of `unix_ms` is taken, and returns its path.
Result<std::filesystem::path> db_backup_reserve(const std::filesystem::path& db_path, std::int64_t unix_ms,
                                                std::uint32_t version);

}  // namespace zuvo
