/*
 * Orders version texts by splitting each at its first "-" into numeric core chunks and an optional
 * suffix, then comparing the cores before the suffixes.
 */
#include "extensions/versions.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zuvo::extensions {

namespace {

// A chunk counts as the number it spells (an optional leading "+"), else 0.
std::uint64_t chunk_value(std::string_view chunk) {
  if (chunk.starts_with('+')) chunk.remove_prefix(1);
  if (chunk.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : chunk) {
    if (c < '0' || c > '9') return 0;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying so that value never wraps; a number beyond 64 bits counts as 0.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

struct VersionParts {
  std::vector<std::uint64_t> core;
  std::optional<std::string_view> suffix;
};

// "1.10.0-beta-2" gives the core 1, 10, 0 and the suffix "beta-2"; an empty text gives the single
// core chunk 0.
VersionParts parts_of(std::string_view text) {
  VersionParts parts;
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    // A trailing "-" still sets a suffix, though an empty one, so "1.2-" ranks below "1.2".
    parts.suffix = text.substr(dash + 1);
    text = text.substr(0, dash);
  }
  std::size_t start = 0;
  while (true) {
    auto dot = text.find('.', start);
    parts.core.push_back(chunk_value(text.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  auto left = parts_of(a);
  auto right = parts_of(b);
  for (std::size_t i = 0; i < std::max(left.core.size(), right.core.size()); ++i) {
    // Missing chunks count as 0, so "1.2" equals "1.2.0".
    std::uint64_t l = i < left.core.size() ? left.core[i] : 0;
    std::uint64_t r = i < right.core.size() ? right.core[i] : 0;
    if (l != r) return l <=> r;
  }
  if (!left.suffix && !right.suffix) return std::strong_ordering::equal;
  if (!left.suffix) return std::strong_ordering::greater;
  if (!right.suffix) return std::strong_ordering::less;
  return *left.suffix <=> *right.suffix;
}

}  // namespace zuvo::extensions
