// A teammate as the roster store reads it: an agent of the catalogue with a role, a standing
// brief, a starting folder and a model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Every teammate, by name without regard to ASCII case.
Result<std::vector<AgentProfile>> list_profiles(db::Connection& connection);

// The saved fields of a teammate, already checked.
struct ProfileFields {
  std::string name;
  std::string role;
  std::string engine;
  std::string brief;
  std::string folder;
  std::string model;
};

// Creates a teammate and gives its id; AlreadyExists "a teammate named {name} already exists"
// when the name is taken in any ASCII letter case.
Result<std::int64_t> profile_insert(db::Connection& connection, const ProfileFields& fields, std::int64_t now);
// As profile_insert for an existing teammate; NotFound "teammate {id}".
Status profile_update(db::Connection& connection, std::int64_t id, const ProfileFields& fields, std::int64_t now);
// Removes the teammate; its runs go with it.
Status profile_delete(db::Connection& connection, std::int64_t id);

}  // namespace zuvo::roster
