// The schema's migrations: an ordered list whose position n (from 1) is the schema version
// (`user_version`) a file has once migration n ran. Each runs as one transaction.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo {

struct Migration {
  std::string_view name;
  std::string_view script;
};

// The program's migrations, 0001_init to 0010_memory.
std::span<const Migration> migrations();

// "migration {} failed: {}" (kind Internal).
CommandError migration_error(std::string_view name, const SqliteError& error);

// Runs migration `number` (its script and the version bump) in one transaction; on failure the
// file stays at the version it had.
Status run_migration(db::Connection& connection, std::uint32_t number, const Migration& migration);

}  // namespace zuvo
