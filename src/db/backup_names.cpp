/*
 * Builds and finds the names of files that sit beside a database. The time stamp and the sibling
 * path go into a new name, while the listing recognises existing names by prefix alone, so its
 * order relies on the stamp's fixed-width digits. Nothing here creates, opens or deletes a file.
 */
#include "db/backup_names.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace zuvo {

namespace {

constexpr std::string_view kDefaultFileName = "zuvo.db";

std::string file_name_of(const std::filesystem::path& path) {
  return path.has_filename() ? path.filename().string() : std::string(kDefaultFileName);
}

}  // namespace

std::string db_backup_name_time(std::int64_t unix_ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> when{milliseconds(unix_ms)};
  // Rounds toward the past, so times before 1970 still leave a positive remainder: -1 ms gives
  // "19691231-235959-999".
  const auto day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-{:03}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count(),
                     time.subseconds().count());
}

std::filesystem::path db_sibling_path(const std::filesystem::path& path, std::string_view suffix) {
  std::string name = file_name_of(path);
  name += suffix;
  // A path such as "data/" is taken as the folder itself: suffix "-wal" gives "data/zuvo.db-wal".
  return path.has_filename() ? path.parent_path() / name : path / name;
}

std::vector<std::filesystem::path> db_backups_list(const std::filesystem::path& db_path) {
  const std::string prefix = file_name_of(db_path) + ".backup-";
  std::filesystem::path folder = db_path.has_filename() ? db_path.parent_path() : db_path;
  // A bare "zuvo.db" has an empty parent, which cannot be iterated.
  if (folder.empty()) folder = ".";

  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end(), std::greater<>());
  return found;
}

}  // namespace zuvo
