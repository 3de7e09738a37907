// A done task's mission memory: its verified result and what its agent reported.
#pragma once

#include <optional>

#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"

namespace zuvo::vantor {

// Both entries under one database lock; the first refusal is logged on the task as a "note" and
// never stops the task from being done.
void task_report_to_memory(db::Database& database, const missions::Mission& mission, const missions::MissionTask& task,
                           const std::optional<missions::Verification>& verification);

}  // namespace zuvo::vantor
