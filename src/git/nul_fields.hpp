// The fields of git's -z outputs.
#pragma once

#include <string_view>
#include <vector>

namespace zuvo::git {

// `output` split at every NUL byte; empty fields are dropped.
inline std::vector<std::string_view> nul_fields(std::string_view output) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start < output.size()) {
    auto end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) fields.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace zuvo::git
