// How much the robustness sweeps do: a short seeded slice by default, the long counts when
// ZUVO_LONG_TESTS=1 (scripts/test --long). ZUVO_TEST_SEED repeats a run; every failure names it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace zuvo::testing {

inline bool long_sweeps() {
  const char* value = std::getenv("ZUVO_LONG_TESTS");
  return value && std::string(value) == "1";
}

// The short slice keeps one seed so CI runs the same inputs every time; the long mode draws a
// new one unless told.
inline std::uint64_t sweep_seed() {
  if (const char* value = std::getenv("ZUVO_TEST_SEED"); value && *value) return std::strtoull(value, nullptr, 10);
  if (long_sweeps()) return std::random_device{}();
  return 27;
}

inline int sweep_count(int short_count, int long_count) { return long_sweeps() ? long_count : short_count; }

inline std::string seed_note(std::uint64_t seed) {
  return "repeat with ZUVO_TEST_SEED=" + std::to_string(seed) + (long_sweeps() ? " ZUVO_LONG_TESTS=1" : "");
}

}  // namespace zuvo::testing
