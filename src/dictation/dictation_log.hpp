// Dictation's own plain-text diary in the data folder's voice folder: one stamped line per call,
// never failing, rotated once to dictation.log.1 when the file passes 1 MiB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "common/set_once.hpp"

namespace zuvo::dictation {

inline constexpr std::uintmax_t kLogRotateAbove = 1'048'576;

// "YYYY-MM-DD HH:MM:SS" in UTC for whole seconds since 1970; a negative value counts as 0.
std::string log_stamp(std::int64_t unix_seconds);

class DictationLog {
 public:
  // Creates `<data>/voice` (a failure is ignored) and takes the file path; the first call wins.
  void open(const std::filesystem::path& data_folder);
  // Appends "[stamp UTC] message\n"; does nothing before open(). Nothing is reported.
  void write(std::string_view message);

  std::filesystem::path path() const;

 private:
  SetOnce<std::filesystem::path> path_;
  // Held for one line's rotation check, open, write and close, so lines never interleave.
  std::mutex line_mutex_;
};

}  // namespace zuvo::dictation
