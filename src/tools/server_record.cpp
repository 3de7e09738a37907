/*
 * Maps rows of mcp_servers to ServerRecord and back. The column list, the column numbers in
 * read_row and the placeholders of the upsert all follow one order, so a new column has to be
 * added to all three. Lists travel as JSON text in a single column. No function here takes a lock
 * or touches the record cache: the caller brings the connection, and after a write it drops the
 * cached record while it still holds the database lock.
 */
#include "tools/server_record.hpp"

#include <nlohmann/json.hpp>

namespace zuvo::tools {

namespace {

// The position in this list is the number read_row uses, counted from 0: id is 0, args is 4,
// updated_ms is 12.
constexpr std::string_view kColumns =
    "id, name, transport, command, args, cwd, url, env_names, header_names, enabled, timeout_ms, created_ms, "
    "updated_ms";

std::string with_columns(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(kColumns) + std::string(after);
}

// For columns a record cannot do without. A NULL becomes a database error that gives the column's
// number, so a row without a transport fails with "column 2 is NULL" instead of reading as empty
// text.
Result<std::string> text_column(const db::Statement& row, int column) {
  if (row.is_null(column)) return fail(CommandError::db({0, "column " + std::to_string(column) + " is NULL"}));
  return row.column_text(column);
}

Result<ServerRecord> read_row(const db::Statement& row) {
  ServerRecord record;
  auto id = text_column(row, 0);
  auto name = text_column(row, 1);
  auto transport = text_column(row, 2);
  if (!id) return fail(id.error());
  if (!name) return fail(name.error());
  if (!transport) return fail(transport.error());
  record.id = std::move(*id);
  record.name = std::move(*name);
  record.transport = std::move(*transport);
  record.command = row.column_optional_text(3);
  record.args = json_string_list_read(row.column_text(4));
  record.cwd = row.column_optional_text(5);
  record.url = row.column_optional_text(6);
  record.env_names = json_string_list_read(row.column_text(7));
  record.header_names = json_string_list_read(row.column_text(8));
  record.enabled = row.column_int(9) != 0;
  record.timeout_ms = static_cast<std::uint64_t>(row.column_int(10));
  record.created_ms = static_cast<std::uint64_t>(row.column_int(11));
  record.updated_ms = static_cast<std::uint64_t>(row.column_int(12));
  return record;
}

}  // namespace

CommandError server_not_found(std::string_view id) { return CommandError::not_found("MCP server " + std::string(id)); }

std::string json_string_list(const std::vector<std::string>& items) {
  try {
    // dump throws on a string that is not valid UTF-8; the list is then stored as an empty one.
    return nlohmann::json(items).dump();
  } catch (const nlohmann::json::exception&) {
    return "[]";
  }
}

std::vector<std::string> json_string_list_read(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which is no array and so
  // falls into the empty case.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_array()) return {};
  std::vector<std::string> out;
  for (const auto& item : value) {
    // One wrong item empties the whole list: ["a", 1] reads as {}, not as {"a"}.
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<ServerRecord> server_get(db::Connection& connection, std::string_view id) {
  // Read on every tool call, so kept prepared.
  static const std::string sql = with_columns("SELECT ", " FROM mcp_servers WHERE id = ?1");
  auto statement = connection.prepare_cached(sql);
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto has_row = statement->step();
  if (!has_row) return fail(has_row.error());
  // A step without a row is no database error, so it is turned into NotFound here.
  if (!*has_row) return fail(server_not_found(id));
  return read_row(*statement);
}

Result<std::vector<ServerRecord>> servers_list(db::Connection& connection) {
  // The id settles the order of names that differ only in letter case, so the list comes out the
  // same each time.
  auto statement = connection.prepare(with_columns("SELECT ", " FROM mcp_servers ORDER BY name COLLATE NOCASE, id"));
  if (!statement) return fail(statement.error());
  std::vector<ServerRecord> out;
  while (true) {
    auto has_row = statement->step();
    if (!has_row) return fail(has_row.error());
    if (!*has_row) break;
    auto record = read_row(*statement);
    // A single unreadable row fails the whole listing; no partial list is returned.
    if (!record) return fail(record.error());
    out.push_back(std::move(*record));
  }
  return out;
}

Status server_upsert(db::Connection& connection, const ServerRecord& record) {
  // ?12 appears twice, so a new row gets the same time for created_ms and updated_ms. On a
  // conflict created_ms is not in the SET list and keeps its old value; the times held in the
  // record are not used.
  auto statement = connection.prepare(with_columns(
      "INSERT INTO mcp_servers (",
      ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)\n"
      "ON CONFLICT(id) DO UPDATE SET name = excluded.name, transport = excluded.transport,\n"
      "  command = excluded.command, args = excluded.args, cwd = excluded.cwd, url = excluded.url,\n"
      "  env_names = excluded.env_names, header_names = excluded.header_names, enabled = excluded.enabled,\n"
      "  timeout_ms = excluded.timeout_ms, updated_ms = excluded.updated_ms"));
  if (!statement) return fail(statement.error());
  statement->bind(1, record.id)
      .bind(2, record.name)
      .bind(3, record.transport)
      .bind(4, record.command)
      .bind(5, json_string_list(record.args))
      .bind(6, record.cwd)
      .bind(7, record.url)
      .bind(8, json_string_list(record.env_names))
      .bind(9, json_string_list(record.header_names))
      .bind(10, record.enabled)
      .bind(11, static_cast<std::int64_t>(record.timeout_ms))
      .bind(12, now_ms());
  return statement->run();
}

Result<int> server_set_enabled(db::Connection& connection, std::string_view id, bool enabled) {
  auto statement = connection.prepare("UPDATE mcp_servers SET enabled = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id).bind(2, enabled).bind(3, now_ms());
  if (auto ran = statement->run(); !ran) return fail(ran.error());
  // SQLite counts the rows the WHERE clause matched, even if the flag already had that value, so 0
  // means there is no such row. The count belongs to the latest write on this connection, so no
  // other write may come between.
  return connection.changes();
}

// The number of deleted rows is not looked at, so an id without a row is not reported as NotFound.
Status server_delete(db::Connection& connection, std::string_view id) {
  auto statement = connection.prepare("DELETE FROM mcp_servers WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  return statement->run();
}

}  // namespace zuvo::tools
