// A teammate's runs: reading them and ending one. Rows are written by the agent launch; a run ends
// once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::roster {

struct AgentRun {
  std::int64_t id = 0;
  std::int64_t profile_id = 0;
  std::string engine;
  std::string cwd;
  std::optional<std::string> task;
  std::int64_t started_ms = 0;
  std::optional<std::int64_t> ended_ms;
  std::optional<std::int64_t> exit_code;
  std::optional<std::string> end_reason;  // "exited", "failed to start" or "app closed"
};

// {id, profileId, engine, cwd, task, startedMs, endedMs, exitCode, endReason}; absent values null.
void to_json(nlohmann::ordered_json& out, const AgentRun& run);

// The caller holds the database lock. Newest start first (the higher id first on a tie); an
// unknown teammate has none.
Result<std::vector<AgentRun>> list_profile_runs(db::Connection& connection, std::int64_t profile_id,
                                                std::uint32_t limit);

// The caller holds the database lock. A run that has already ended, or does not exist, is left
// alone and counts as success.
Status end_agent_run(db::Connection& connection, std::int64_t run_id, std::optional<std::int32_t> exit_code,
                     std::string_view reason);

}  // namespace zuvo::roster
