// The registry of tool servers: one row of `mcp_servers` per configured server. Only the names of a
// server's environment variables and headers are stored; their values live in the credential store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::tools {

struct ServerRecord {
  std::string id;
  std::string name;
  std::string transport;  // "stdio" or "http"
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::optional<std::string> cwd;
  std::optional<std::string> url;
  std::vector<std::string> env_names;
  std::vector<std::string> header_names;
  bool enabled = true;
  std::uint64_t timeout_ms = 60000;
  std::uint64_t created_ms = 0;
  std::uint64_t updated_ms = 0;
};

// NotFound "MCP server <id>" when there is no row.
Result<ServerRecord> server_get(db::Connection& connection, std::string_view id);
// Ordered by name without regard to letter case, then by id.
Result<std::vector<ServerRecord>> servers_list(db::Connection& connection);
// Inserts, or replaces every column but id and created_ms; stamps the time itself.
Status server_upsert(db::Connection& connection, const ServerRecord& record);
// The number of rows changed: 0 for an id without a row.
Result<int> server_set_enabled(db::Connection& connection, std::string_view id, bool enabled);
Status server_delete(db::Connection& connection, std::string_view id);

// The stored form of a list column: a compact JSON array of strings.
std::string json_string_list(const std::vector<std::string>& items);
// A stored list column; anything but an array of strings reads as empty.
std::vector<std::string> json_string_list_read(std::string_view text);

CommandError server_not_found(std::string_view id);

}  // namespace zuvo::tools
