// Whole-file reads with a size bound, links followed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace zuvo::plugins {

// The bytes of a regular file (opened O_NONBLOCK, so a FIFO never blocks); EFBIG when it holds more than `limit` bytes (even if it grew since a check).
std::expected<std::string, std::error_code> read_file_bounded(const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace zuvo::plugins
