// Writes a user would not accept losing to a power cut. The database runs with
// `synchronous = NORMAL`, which syncs the write-ahead log only at checkpoints; these commits sync it
// themselves (`synchronous = FULL` for their span). docs/architecture/DURABILITY.md says which.
#pragma once

#include <utility>

#include "db/sqlite.hpp"

namespace zuvo::db {

// While it lives, every commit on `connection` syncs the log before it returns. SQLite refuses to
// change the level inside a transaction, so one made inside a caller's transaction leaves the
// level alone: that transaction's commit is the one to mark durable.
class DurableWrites {
 public:
  explicit DurableWrites(Connection& connection);
  ~DurableWrites();
  DurableWrites(const DurableWrites&) = delete;
  DurableWrites& operator=(const DurableWrites&) = delete;

 private:
  Connection* raised_ = nullptr;  // the connection whose level this raised, to put back
  std::int64_t previous_ = 0;
};

// `in_transaction` whose commit is durable.
template <typename Body>
Status durable_transaction(Connection& connection, Body&& body) {
  DurableWrites durable(connection);
  return in_transaction(connection, std::forward<Body>(body));
}

}  // namespace zuvo::db
