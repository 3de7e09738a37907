#include "app/database_start.hpp"

#include <fmt/format.h>

#include "db/audit_log.hpp"

namespace zuvo {

namespace {

std::string question_text(const DbOpenError& failure) {
  return fmt::format(
      "ZUVOFORGE could not open its database.\n\nError: {}\n\nDatabase: {}\nBackup taken before migrating: {}\n\n"
      "Yes: start with a fresh, empty database. The current file is kept next to it, renamed to "
      "{}.broken-<time>; docs/architecture/MIGRATIONS.md explains how to restore it or a backup.\n\n"
      "No: quit and change nothing.",
      failure.error.message(), failure.path.string(),
      failure.backup ? failure.backup->string() : std::string("none (no migration was started)"),
      failure.path.has_filename() ? failure.path.filename().string() : std::string());
}

}  // namespace

std::expected<db::Connection, EarlyExit> db_open_at_start(DialogHost& dialogs,
                                                          const std::filesystem::path& data_dir) {
  return db_open_at_start(dialogs, data_dir, migrations());
}

std::expected<db::Connection, EarlyExit> db_open_at_start(DialogHost& dialogs,
                                                          const std::filesystem::path& data_dir,
                                                          std::span<const Migration> list) {
  const auto path = data_dir / kDatabaseFileName;
  auto first = db_open(path, list);
  if (first) return std::move(*first);

  if (!dialogs.message_box(question_text(first.error()), /*ask=*/true)) return std::unexpected(EarlyExit{1});

  auto moved = db_move_aside(path);
  if (!moved) {
    db_fatal_box(dialogs, moved.error(), path);
    return std::unexpected(EarlyExit{1});
  }
  auto fresh = db_open(path, list);
  if (!fresh) {
    db_fatal_box(dialogs, fresh.error().error, path);
    return std::unexpected(EarlyExit{1});
  }
  auto detail = fmt::format("{}; previous database kept at {}", first.error().error.message(),
                            *moved ? (*moved)->string() : std::string("(none)"));
  (void)audit_log_insert(*fresh, "app", "db.recreate", path.string(), detail);
  return std::move(*fresh);
}

void db_fatal_box(DialogHost& dialogs, const CommandError& error, const std::filesystem::path& path) {
  dialogs.message_box(fmt::format("ZUVOFORGE could not open its database and has to quit.\n\nError: {}\n\nDatabase: {}",
                                  error.message(), path.string()),
                      /*ask=*/false);
}

}  // namespace zuvo
