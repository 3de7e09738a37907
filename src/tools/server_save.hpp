// Adding or changing a configured server: the ordered checks, the id made from the name, and the
// secret values in the credential store under "mcp/<id>/env/<NAME>" and "mcp/<id>/header/<Name>".
// The keyring is never called under the database lock: checks, then secrets, then the row; a row
// that cannot be written takes back the secrets this save wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "tools/tool_manager.hpp"

namespace zuvo::tools {

struct SecretInput {
  std::string name;
  std::optional<std::string> value;  // none keeps the stored value
};

struct ServerInput {
  std::optional<std::string> id;
  std::string name;
  std::string transport;
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::optional<std::string> cwd;
  std::optional<std::string> url;
  std::vector<SecretInput> env;
  std::vector<SecretInput> headers;
  std::optional<std::uint64_t> timeout_ms;
  std::optional<bool> enabled;
};

// The argument as the form sends it; the reason it cannot be read otherwise.
std::expected<ServerInput, std::string> server_input_read(const nlohmann::json& value);

// The checks of one input, in order; the first fault's InvalidInput.
Status server_input_check(const ServerInput& input);
std::string server_id_from_name(std::string_view name);
bool header_name_allowed(std::string_view name);
std::uint64_t timeout_clamp(std::optional<std::uint64_t> timeout_ms);

Result<ServerView> server_save(const ToolManagerPtr& manager, db::Database& database, const ServerInput& input);
// Turns a server on or off; off stops it. NotFound "MCP server <id>" when there is no row.
Status server_enable(const ToolManagerPtr& manager, db::Database& database, const std::string& id, bool enabled);

}  // namespace zuvo::tools
