// FileStat: what the explorer and the editor know about one path, and the stat(2) readings
// behind it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo::filesystem {

struct FileStat {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;
  bool dir = false;
  bool readonly = false;
};

// {"path", "kind": "dir"|"file", "size", "mtimeMs", "readonly"} in this order.
void to_json(nlohmann::ordered_json& out, const FileStat& stat);

// Whole milliseconds since 1970, rounded down; 0 before 1970.
std::uint64_t mtime_ms_of(const struct stat& info);
// Read-only means nobody may write by the mode: no write bit at all. Root ignores the bits, so the
// test never asks access(2).
bool is_readonly_mode(const struct stat& info);

FileStat file_stat_from(const std::filesystem::path& path, const struct stat& info);
// The FileStat of an entry this program has just written, links followed (an entry a page names
// goes through stat_at).
Result<FileStat> file_stat(const std::filesystem::path& path);

}  // namespace zuvo::filesystem
