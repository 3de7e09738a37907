// A teammate as the roster store reads it: an agent of the catalogue with a role, a standing
// brief, a starting folder and a model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::roster {

struct AgentProfile {
  std::int64_t id = 0;
  std::string name;
  std::string role;
  std::string engine;  // a catalogue id
  std::string brief;
  std::string folder;  // relative to the workspace root; empty means the root
  std::string model;   // empty means the engine's default
  std::int64_t created_ms = 0;
  std::int64_t updated_ms = 0;
  std::uint32_t run_count = 0;
  std::optional<std::int64_t> last_run_ms;
};

// {id, name, role, engine, brief, folder, model, createdMs, updatedMs, runCount, lastRunMs}.
void to_json(nlohmann::ordered_json& out, const AgentProfile& profile);

// The caller holds the database lock. NotFound "teammate {id}" when there is no such row.
Result<AgentProfile> profile_by_id(db::Connection& connection, std::int64_t id);

}  // namespace zuvo::roster
