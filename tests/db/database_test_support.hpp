// Shared helpers of the database tests: a private temporary folder and files at a chosen version.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "db/database.hpp"
#include "db/migrations.hpp"
#include "db/sqlite.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

// Read through the stream buffer in blocks: a character iterator takes seconds on a large file
// under the sanitizers.
inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A database file as a build with only the first `version` migrations leaves it.
inline void make_database_at(const std::filesystem::path& path, std::uint32_t version) {
  auto connection = db::Connection::open(path).value();
  ASSERT_TRUE(connection.exec("PRAGMA journal_mode = WAL"));
  for (std::uint32_t n = 1; n <= version; ++n) ASSERT_TRUE(run_migration(connection, n, migrations()[n - 1]));
}

inline std::int64_t query_int(db::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql).value();
  EXPECT_TRUE(statement.step().value()) << sql;
  return statement.column_int(0);
}

inline std::string query_text(db::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql).value();
  EXPECT_TRUE(statement.step().value()) << sql;
  return statement.column_text(0);
}

inline std::int64_t user_version(const std::filesystem::path& path) {
  auto connection = db::Connection::open(path, {.create = false}).value();
  return query_int(connection, "PRAGMA user_version");
}

// Every schema object's type, name and SQL, in a stable order.
inline std::string schema_of(db::Connection& connection) {
  auto statement =
      connection.prepare("SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name")
          .value();
  std::string out;
  while (statement.step().value()) out += statement.column_text(0) + "\n";
  return out;
}

}  // namespace zuvo::testing

#include "state/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo::testing {

// An application handle whose state holds a migrated database at `path`.
inline std::shared_ptr<App> app_with_database(const std::filesystem::path& path) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  auto state = std::make_shared<AppState>();
  state->db = std::make_shared<db::Database>(db_open(path).value());
  state->audit = std::make_shared<AuditWriter>(state->db);
  state->data_dir = path.parent_path();
  app->manage(state);
  return app;
}

// Runs the bound wrapper of `name` on the calling thread, decoding included.
inline commands::Reply run_command(const std::shared_ptr<App>& app, std::string name, nlohmann::json args) {
  for (const auto& binding : commands::all_bindings()) {
    if (binding.name == name) {
      commands::Invocation invocation{std::move(name), std::move(args), std::nullopt, {}};
      return commands::Dispatcher::run_handler(app, binding.handler, invocation);
    }
  }
  ADD_FAILURE() << name << " is not bound";
  return commands::Reply::plain_failure("not bound");
}

}  // namespace zuvo::testing
