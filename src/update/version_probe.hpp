// Asks an executable for its version: `<program> --version`, bounded in time.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace zuvo::update {

inline constexpr std::chrono::seconds kVersionProbeTimeout{10};

// The version from the answer "zuvoforge <version>"; the error says what went wrong in the
// updater's words. A program still running at the time-out is killed.
std::expected<std::string, std::string> probe_version(const std::filesystem::path& program,
                                                      std::chrono::milliseconds timeout = kVersionProbeTimeout);

}  // namespace zuvo::update
