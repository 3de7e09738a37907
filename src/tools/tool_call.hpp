// One tool of one configured server called for the user or a plugin, under the rules: decided,
// the server started when needed, approved when a plugin's call asks, called within the server's
// time limit, audited. A denied or refused call is an answer, not an error. The audit row goes to
// the writer, so the answer never waits for its commit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/audit_writer.hpp"
#include "db/sqlite.hpp"
#include "tools/mcp_types.hpp"
#include "tools/tool_manager.hpp"
#include "tools/tool_rules.hpp"

namespace zuvo::tools {

inline constexpr std::size_t kCallArgumentsMax = 1048576;

struct Actor {
  bool plugin = false;
  std::string plugin_id;
  std::optional<std::string> command;
};

// {"kind": "user"} or {"kind": "plugin", "id", "command"?}; the reason it cannot be read otherwise.
std::expected<Actor, std::string> actor_read(const nlohmann::json& value);

struct CallAnswer {
  std::string full_name;
  ToolVerdict verdict;
  std::string outcome;  // "allowed", "approved", "denied", "refused"
  std::optional<ToolCallResult> result;
  std::optional<std::string> error;
  std::uint64_t duration_ms = 0;
};

void to_json(nlohmann::ordered_json& out, const CallAnswer& answer);

Result<CallAnswer> tool_call(const ToolManagerPtr& manager, db::Database& database, AuditWriter& audit,
                             const std::string& server_id,
                             const std::string& tool, nlohmann::json arguments, const Actor& actor,
                             const std::optional<std::string>& default_folder);

}  // namespace zuvo::tools
