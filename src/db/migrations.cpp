#include "db/migrations.hpp"

#include <fmt/format.h>

namespace zuvo {

CommandError migration_error(std::string_view name, const SqliteError& error) {
  return CommandError::internal(fmt::format("migration {} failed: {}", name, error.text));
}

Status run_migration(db::Connection& connection, std::uint32_t number, const Migration& migration) {
  if (auto begun = connection.exec("BEGIN DEFERRED"); !begun) return begun;
  auto roll_back = [&] { (void)connection.exec("ROLLBACK"); };

  if (auto ran = connection.exec(migration.script); !ran) {
    roll_back();
    return fail(migration_error(migration.name, {ran.error().sqlite_code(), ran.error().detail()}));
  }
  if (auto bumped = connection.exec(fmt::format("PRAGMA user_version = {}", number)); !bumped) {
    roll_back();
    return bumped;
  }
  if (auto committed = connection.exec("COMMIT"); !committed) {
    if (connection.in_transaction()) roll_back();
    return committed;
  }
  return {};
}

}  // namespace zuvo
