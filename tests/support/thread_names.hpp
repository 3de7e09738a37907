// The threads of this test process by name, for waiting until a named worker has ended.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace zuvo::testing {

// How many threads of this process carry `name`.
inline std::size_t threads_named(const std::string& name) {
  std::size_t found = 0;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) ++found;
  }
  return found;
}

}  // namespace zuvo::testing
