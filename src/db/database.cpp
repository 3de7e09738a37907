#include "db/database.hpp"

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "db/backup_names.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::size_t kBackupsKept = 3;
constexpr std::string_view kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

DbOpenError open_error(const std::filesystem::path& path, CommandError error,
                       std::optional<std::filesystem::path> backup = std::nullopt) {
  return {path, std::move(backup), std::move(error)};
}

// SQLite would create the file 0644; a database may hold tokens' names and paths, so it is made
// private first. Its -wal and -shm files take the same mode from it.
void create_private_file(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

void set_checkpoint_on_close(db::Connection& connection, bool enabled) {
  sqlite3_db_config(connection.raw(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, enabled ? 0 : 1, nullptr);
}

Result<std::uint32_t> read_user_version(db::Connection& connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  if (!statement) return fail(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  std::int64_t version = *row ? statement->column_int(0) : 0;
  if (version < 0 || version > std::numeric_limits<std::uint32_t>::max()) {
    return fail(CommandError::db({SQLITE_RANGE, fmt::format("schema version {} is out of range", version)}));
  }
  return static_cast<std::uint32_t>(version);
}

Result<std::int64_t> schema_object_count(db::Connection& connection) {
  auto statement = connection.prepare("SELECT count(*) FROM sqlite_master");
  if (!statement) return fail(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  return statement->column_int(0);
}

Status apply_pragmas(db::Connection& connection) {
  if (auto wal = connection.exec("PRAGMA journal_mode = WAL"); !wal) return wal;
  // With WAL, NORMAL syncs the log at checkpoints instead of at every commit: a commit stays atomic
  // and survives a crash of the program; only a power cut or a system crash can take back the last
  // few. A sync per commit costs milliseconds on a busy disk, on the path of every audited command.
  if (auto sync = connection.exec("PRAGMA synchronous = NORMAL"); !sync) return sync;
  if (auto keys = connection.exec("PRAGMA foreign_keys = ON"); !keys) return keys;
  sqlite3_busy_timeout(connection.raw(), kBusyTimeoutMs);
  return {};
}

CommandError backup_failed(const std::filesystem::path& backup, std::string_view why) {
  return CommandError::internal(fmt::format(
      "could not back up the database to {} before migrating, so it was not migrated: {}", backup.string(), why));
}

// A compacted copy next to the database; afterwards only the three newest backups remain.
Result<std::filesystem::path> take_backup(db::Connection& connection, const std::filesystem::path& path,
                                          std::uint32_t version) {
  auto backup = db_backup_reserve(path, now_ms(), version);
  if (!backup) return fail(std::move(backup.error()));

  auto vacuum = connection.prepare("VACUUM INTO ?1");
  Status copied = vacuum ? vacuum->bind(1, backup->string()).run() : fail(std::move(vacuum.error()));
  if (!copied) {
    std::error_code ignored;
    std::filesystem::remove(*backup, ignored);
    return fail(backup_failed(*backup, copied.error().detail()));
  }

  auto backups = db_backups_list(path);
  for (std::size_t i = kBackupsKept; i < backups.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(backups[i], ignored);
  }
  return backup;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}


}  // namespace

Result<std::filesystem::path> db_backup_reserve(const std::filesystem::path& db_path, std::int64_t unix_ms,
                                                std::uint32_t version) {
  for (std::int64_t ms = unix_ms;; ++ms) {
    auto candidate = db_sibling_path(db_path, fmt::format(".backup-{}-v{}", db_backup_name_time(ms), version));
    platform::UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd) return candidate;
    if (errno != EEXIST) return fail(backup_failed(candidate, std::strerror(errno)));
  }
}

DbOpenResult db_open(const std::filesystem::path& path) { return db_open(path, migrations()); }

DbOpenResult db_open(const std::filesystem::path& path, std::span<const Migration> list) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(open_error(path, CommandError::io(ec, path.parent_path().string() + ": " + ec.message())));
  }
  create_private_file(path);
  auto opened = db::Connection::open(path, {.create = true, .busy_timeout_ms = kBusyTimeoutMs});
  if (!opened) return std::unexpected(open_error(path, std::move(opened.error())));
  auto& connection = *opened;
  // Until the open succeeds, closing must not checkpoint into the file or delete its -wal: a
  // file we refuse stays as it was, side files included, for the user to restore from.
  set_checkpoint_on_close(connection, false);
  auto ready = [&]() -> DbOpenResult {
    set_checkpoint_on_close(connection, true);
    return std::move(connection);
  };

  // The version is read before the journal mode is set: switching a file to WAL rewrites its
  // header, and a file from a newer build must stay byte for byte as it was.
  auto version = read_user_version(connection);
  if (!version) return std::unexpected(open_error(path, std::move(version.error())));
  const auto latest = static_cast<std::uint32_t>(list.size());
  if (*version > latest) {
    return std::unexpected(open_error(
        path, CommandError::internal(fmt::format(
                  "database schema v{} is newer than this build supports (v{}); refusing to open. Run the newer "
                  "ZUVOFORGE build, or restore a backup taken before it migrated this file.",
                  *version, latest))));
  }
  if (auto set = apply_pragmas(connection); !set) return std::unexpected(open_error(path, std::move(set.error())));
  if (*version == latest) return ready();

  auto objects = schema_object_count(connection);
  if (!objects) return std::unexpected(open_error(path, std::move(objects.error())));
  std::optional<std::filesystem::path> backup;
  if (*objects > 0) {
    auto taken = take_backup(connection, path, *version);
    if (!taken) return std::unexpected(open_error(path, std::move(taken.error())));
    backup = std::move(*taken);
  }
  for (auto number = *version + 1; number <= latest; ++number) {
    if (auto ran = run_migration(connection, number, list[number - 1]); !ran) {
      return std::unexpected(open_error(path, std::move(ran.error()), std::move(backup)));
    }
  }
  return ready();
}

Result<std::optional<std::filesystem::path>> db_move_aside(const std::filesystem::path& path) {
  if (!path_exists(path)) return std::nullopt;
  auto broken = db_sibling_path(path, ".broken-" + db_backup_name_time(now_ms()));
  std::error_code ec;
  std::filesystem::rename(path, broken, ec);
  if (ec) return fail(io_error_at(ec, path));
  for (auto suffix : kSideFileSuffixes) {
    auto side = db_sibling_path(path, suffix);
    if (!path_exists(side)) continue;
    std::filesystem::rename(side, db_sibling_path(broken, suffix), ec);
    if (ec) return fail(io_error_at(ec, side));
  }
  return broken;
}

}  // namespace zuvo
