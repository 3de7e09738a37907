// Scratch folders and file contents for the benchmarks that write packages of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace zuvo::bench {

// A fresh folder under ZUVO_BENCH_DIR (else the system's temporary folder), named for the bench
// and this process.
inline std::filesystem::path bench_folder(const std::string& name) {
  const char* chosen = std::getenv("ZUVO_BENCH_DIR");
  auto folder = (chosen ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path()) /
                (name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Text-like bytes: compressible as source files and icons are, not a run of one byte.
inline std::string sample_bytes(std::size_t size, std::mt19937& random) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz <>/=\"{}();\n0123456789";
  std::string bytes(size, ' ');
  for (auto& c : bytes) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
  return bytes;
}

}  // namespace zuvo::bench
