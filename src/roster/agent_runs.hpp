// Ending a teammate's run row. Rows are written by the agent launch; a run ends once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::roster {

// The caller holds the database lock. A run that has already ended, or does not exist, is left
// alone and counts as success.
Status end_agent_run(db::Connection& connection, std::int64_t run_id, std::optional<std::int32_t> exit_code,
                     std::string_view reason);

}  // namespace zuvo::roster
