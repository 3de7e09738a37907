// Writing one mission log entry from engine code that does not hold the database lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"

namespace zuvo::vantor {

// Failures are dropped: a log entry never stops the engine.
void mission_note(db::Database& database, std::string_view mission_id, const std::optional<std::string>& task_id,
                  std::string_view kind, std::string_view detail);

}  // namespace zuvo::vantor
