// The engine's short-lived threads: task starts, task checks, integrations and merged checks. Each
// reports through the inbox (or, for a start, the database and the changed set); a body that throws
// reports Internal "background task failed: …" in its place, so no task or mission waits forever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "vantor/integration_run.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"
#include "vantor/task_start.hpp"
#include "vantor/verify_runs.hpp"

namespace zuvo::vantor {

CheckSetup check_setup(const missions::Mission& mission);

// Internal "background task failed: {}".
CommandError background_failure(std::string_view what);

// Each answers the error of a thread that could not be started; its body then never runs.
Status spawn_task_start(TaskStartJob job, MissionHostPtr host, MissionEnginePtr engine);
Status spawn_task_check(MissionEnginePtr engine, MissionHostPtr host, TaskCheck check);
Status spawn_integration(MissionEnginePtr engine, MissionHostPtr host, IntegrationJob job);
Status spawn_merged_check(MissionEnginePtr engine, MissionHostPtr host, std::filesystem::path review_path,
                          std::string mission_id, std::uint64_t run, CheckSetup setup, std::string command);

}  // namespace zuvo::vantor
