#include "db/durable_writes.hpp"

#include <fmt/format.h>

namespace zuvo::db {

namespace {

constexpr std::int64_t kFull = 2;

Result<std::int64_t> sync_level(Connection& connection) {
  auto statement = connection.prepare("PRAGMA synchronous");
  if (!statement) return fail(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  return statement->column_int(0);
}

}  // namespace

DurableWrites::DurableWrites(Connection& connection) {
  if (connection.in_transaction()) return;
  auto level = sync_level(connection);
  if (!level || *level >= kFull) return;
  // A level that cannot be raised leaves the write as durable as every other one.
  if (!connection.exec("PRAGMA synchronous = FULL")) return;
  previous_ = *level;
  raised_ = &connection;
}

DurableWrites::~DurableWrites() {
  if (raised_) (void)raised_->exec(fmt::format("PRAGMA synchronous = {}", previous_));
}

}  // namespace zuvo::db
