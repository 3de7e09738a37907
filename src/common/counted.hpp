#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo {

// "1 commit", "2 commits": a count with its noun, which takes an "s" unless the count is one.
inline std::string counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace zuvo
