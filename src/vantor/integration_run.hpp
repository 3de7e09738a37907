// Merging the work of a mission's finished tasks into its review branch, in dependency order, and
// the report entries built from what was merged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"
#include "missions/planned_task.hpp"
#include "missions/report_json.hpp"
#include "vantor/engine_messages.hpp"

namespace zuvo::vantor {

struct IntegrationJob {
  std::string mission_id;
  std::uint64_t run = 0;
  std::vector<missions::MissionTask> tasks;  // plan order
  std::vector<missions::MissionEdge> edges;
  std::optional<std::string> worktree_mission;
};

// The done tasks with a worktree, shallowest dependency depth first and plan order within a depth.
Result<std::vector<const missions::MissionTask*>> merge_order(const IntegrationJob& job);

// Holds `worktree_lock` (before the database lock) over the whole integration.
Integrated integration_run(db::Database& database, const std::filesystem::path& data_dir, std::mutex& worktree_lock,
                           const IntegrationJob& job);

// The task's entry of the report; its files come from the integration when there was one.
missions::ReportTask report_task(const missions::MissionTask& task, const Integration* integration,
                                 std::optional<std::string> note);

// Puts entries in the order their work was merged; the rest keep their order at the end.
void sort_by_integration(std::vector<missions::ReportTask>& entries, const std::vector<missions::MissionTask>& tasks,
                         const git::IntegrationOutcome& outcome);

}  // namespace zuvo::vantor
