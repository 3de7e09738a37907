// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release and build) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::update {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release

  // Build metadata is parsed and ignored, as precedence ignores it.
  static std::optional<Version> parse(std::string_view text);
};

// Precedence: numbers first; a pre-release sorts before its release; identifiers compare
// numerically when both are numbers, numbers before words, and a longer list after its prefix.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace zuvo::update
