// A benchmark's scratch folder: in the system's temporary folder unless ZUVO_BENCH_DIR names one
// (the disk decides what file work costs), named by the benchmark and the process.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path bench_folder(std::string_view name) {
  const char* chosen = std::getenv("ZUVO_BENCH_DIR");
  auto folder = (chosen ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path()) /
                (std::string(name) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}
