/*
 * Converts stat(2) results into FileStat and FileStat into JSON. file_stat looks a path up itself,
 * while file_stat_from takes a stat the caller already has.
 */
#include "filesystem/file_stat.hpp"

#include <cerrno>

#include "workspace/paths.hpp"

namespace zuvo::filesystem {

void to_json(nlohmann::ordered_json& out, const FileStat& stat) {
  out = nlohmann::ordered_json::object();
  out["path"] = stat.path;
  out["kind"] = stat.dir ? "dir" : "file";
  out["size"] = stat.size;
  out["mtimeMs"] = stat.mtime_ms;
  out["readonly"] = stat.readonly;
}

std::uint64_t mtime_ms_of(const struct stat& info) {
  // A negative time cast to unsigned would become a huge number.
  if (info.st_mtim.tv_sec < 0) return 0;
  // Division drops the remainder: 1 s and 999999999 ns give 1000 + 999 = 1999.
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1000000;
}

bool is_readonly_mode(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

FileStat file_stat_from(const std::filesystem::path& path, const struct stat& info) {
  // The values are positional and must follow the field order of FileStat.
  return FileStat{workspace::path_text(path), static_cast<std::uint64_t>(info.st_size), mtime_ms_of(info),
                  S_ISDIR(info.st_mode), is_readonly_mode(info)};
}

Result<FileStat> file_stat(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(io_error_at_errno(errno, path));
  return file_stat_from(path, info);
}

}  // namespace zuvo::filesystem
