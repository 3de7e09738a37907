// Reading a file as text for the editor and saving text back without ever leaving the user's file
// truncated or half-written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "filesystem/file_stat.hpp"
#include "filesystem/open_beneath.hpp"
#include "filesystem/text_codec.hpp"

namespace zuvo::filesystem {

inline constexpr std::uint64_t kTextFileLimit = 52'428'800;

struct TextFile {
  std::string path;
  std::string content;
  TextEncoding encoding = TextEncoding::Utf8;
  bool crlf = false;
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;
};

// {"path", "content", "encoding", "eol": "crlf"|"lf", "size", "mtimeMs"} in this order.
void to_json(nlohmann::ordered_json& out, const TextFile& file);

// The bytes of a file opened for reading; size and time are those of its descriptor before the read.
Result<TextFile> read_text_file(const OpenedEntry& file);

struct WriteHooks {
  // Runs after the temporary file is complete and before it replaces the target; tests use it to
  // change the target at the worst moment.
  std::function<void()> before_replace;
  // Stands in for the rename that replaces the target: the error number it answers (0: done).
  // Tests use it to reach the in-place rewrite that a refused rename falls back to.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> replace;
};

// The version of a file as it was read, to the nanosecond: a write by someone else within the same
// millisecond still changes it.
struct ExactVersion {
  timespec mtime{};
  off_t size = 0;
};

// Writes through ".<name>.<8 hex>.zuvo-tmp" in the same folder, flushed, then renamed over the
// target. With `expected_mtime_ms` the target must not have changed since it was loaded, checked
// again just before the rename (Conflict). A target that appears meanwhile is never replaced.
// With `exact`, the target must still exist (NotFound otherwise, so a deleted file is not written
// anew) and have that modification time and size (Conflict).
Result<FileStat> write_text_file(const std::filesystem::path& path, std::string_view content, TextEncoding encoding,
                                 std::optional<std::uint64_t> expected_mtime_ms, const WriteHooks& hooks = {},
                                 const std::optional<ExactVersion>& exact = std::nullopt);

// ".<name>.<8 random hex digits>.zuvo-tmp"
std::string temporary_name_for(const std::filesystem::path& path);

}  // namespace zuvo::filesystem
