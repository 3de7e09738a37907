// Reads of the mission table that other subsystems need: one mission, and the missions of a folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::missions {

struct Mission {
  std::string id;
  std::string folder;
  std::string objective;
  std::int64_t created_ms = 0;
};

// The caller holds the database lock. NotFound "there is no VANTOR mission {id}".
Result<Mission> mission_get(db::Connection& connection, std::string_view id);

// Newest first. The folder is compared byte for byte: on Linux two folders may differ only in case.
Result<std::vector<Mission>> missions_in_folder(db::Connection& connection, std::string_view folder);

}  // namespace zuvo::missions
