// Eight bytes at a time: tests on a 64-bit word that set the high bit of each byte they match.
// The lowest byte so marked always matches (a borrow only runs upward, from a byte that matched),
// so the first match is found exactly; bytes above it may be marked without matching.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zuvo::byte_words {

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t load(const void* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t zero_bytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char value) { return zero_bytes(word ^ (kOnes * value)); }
// Bytes below `limit`, which is at most 0x80.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}
constexpr std::uint64_t non_ascii_bytes(std::uint64_t word) { return word & kHighBits; }

// The offset of the first marked byte; `marks` is not zero.
constexpr std::size_t first_marked(std::uint64_t marks) { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }

}  // namespace zuvo::byte_words
