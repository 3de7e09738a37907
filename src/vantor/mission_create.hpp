// Creating a mission from the open folder: its settings checked in a fixed order, then stored as
// planning (the planner writes the plan) or ready (a given plan waits for approval).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "missions/planned_task.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

struct MissionConfig {
  std::string objective;
  std::string planner;
  std::string worker;
  std::optional<missions::AgentMode> mode;
  std::uint32_t max_parallel = 0;
  std::uint32_t max_rounds = 0;
  std::optional<std::string> verify_command;
  std::uint64_t verify_timeout_secs = 0;
  bool allow_uncommitted = false;
};

// The argument as the pages send it; a missing key, a wrong type or an unknown mode is refused
// with what is wrong.
Result<MissionConfig> mission_config_from_json(const nlohmann::json& value);

Result<missions::Mission> mission_create(MissionEngine& engine, MissionHost& host, const MissionConfig& config,
                                         std::optional<std::vector<missions::PlannedTask>> plan);

}  // namespace zuvo::vantor
