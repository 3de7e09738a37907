// Names of the database's backups and moved-aside copies, which sit next to the database file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo {

// UTC "YYYYMMDD-HHMMSS-mmm" of Unix milliseconds; fixed width, so names sort by age.
std::string db_backup_name_time(std::int64_t unix_ms);

// The path in the same folder whose file name is the path's file name followed by `suffix`
// ("zuvo.db" when the path has no file name).
std::filesystem::path db_sibling_path(const std::filesystem::path& path, std::string_view suffix);

// The backups of the database at `db_path`, newest first. An unreadable folder gives none.
std::vector<std::filesystem::path> db_backups_list(const std::filesystem::path& db_path);

}  // namespace zuvo
