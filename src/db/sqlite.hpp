// A thin RAII layer over the SQLite C interface. Every call reports a CommandError of kind Db.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/command_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace zuvo::db {

class Connection;

// A prepared statement; parameters are bound by 1-based position. One lent from the connection's
// cache goes back to it reset, with its bindings cleared, instead of being finalized.
class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind_blob(int index, const void* data, std::size_t size);
  Statement& bind_null(int index);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // Advances to the next row: true with a row, false when done.
  Result<bool> step();
  // Runs to completion, discarding rows.
  Status run();
  Status reset();

  bool is_null(int column) const;
  std::int64_t column_int(int column) const;
  double column_double(int column) const;
  std::string column_text(int column) const;
  std::optional<std::string> column_optional_text(int column) const;
  std::optional<std::int64_t> column_optional_int(int column) const;
  std::vector<std::uint8_t> column_blob(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool* lent = nullptr) : db_(db), stmt_(stmt), lent_(lent) {}
  void release();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool* lent_ = nullptr;  // the cache entry's in-use flag, for a cached statement
  int bind_error_ = 0;
};

struct OpenOptions {
  bool create = true;
  int busy_timeout_ms = 5000;
};

class Connection {
 public:
  static Result<Connection> open(const std::filesystem::path& path, OpenOptions options = {});
  // An in-memory database, for tests and scratch work.
  static Result<Connection> open_memory();

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  Result<Statement> prepare(std::string_view sql);
  // The same, kept prepared for the next use of the same text: for statements that run on every
  // call of a frequent command, where compiling the SQL costs more than running it; only for fixed
  // texts, as every distinct text stays prepared for the connection's life. While one is
  // in use, another use of the same text gets a statement of its own.
  Result<Statement> prepare_cached(std::string_view sql);
  // Runs one or more statements without parameters.
  Status exec(std::string_view sql);
  bool in_transaction() const;
  std::int64_t last_insert_rowid() const;
  int changes() const;
  SqliteError last_error() const;
  sqlite3* raw() const { return db_; }

 private:
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
  };
  using Cache = std::unordered_map<std::string, Cached>;

  explicit Connection(sqlite3* db) : db_(db) {}
  void close();
  sqlite3* db_ = nullptr;
  // Held by pointer: a lent statement points into its entry, which must stay put when the
  // connection moves.
  std::unique_ptr<Cache> cache_ = std::make_unique<Cache>();
};

// The one connection of the process behind its mutex, as AppState holds it. Every statement runs
// while holding the lock; `Locked` is the held connection.
class Database {
 public:
  explicit Database(Connection connection) : connection_(std::move(connection)) {}

  class Locked {
   public:
    Connection* operator->() { return connection_; }
    Connection& operator*() { return *connection_; }

   private:
    friend class Database;
    Locked(std::unique_lock<std::mutex> lock, Connection* connection)
        : lock_(std::move(lock)), connection_(connection) {}
    std::unique_lock<std::mutex> lock_;
    Connection* connection_;
  };

  Locked lock() { return Locked(std::unique_lock(mutex_), &connection_); }

 private:
  std::mutex mutex_;
  Connection connection_;
};

using SharedDatabase = std::shared_ptr<Database>;

// Runs `body` inside BEGIN/COMMIT on a held connection; rolls back when it fails.
template <typename Body>
Status in_transaction(Connection& connection, Body&& body) {
  if (auto begun = connection.exec("BEGIN IMMEDIATE"); !begun) return begun;
  Status outcome = body();
  if (!outcome) {
    (void)connection.exec("ROLLBACK");
    return outcome;
  }
  if (auto committed = connection.exec("COMMIT"); !committed) {
    if (connection.in_transaction()) (void)connection.exec("ROLLBACK");
    return committed;
  }
  return {};
}

}  // namespace zuvo::db
