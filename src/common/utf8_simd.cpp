#include "common/utf8_simd.hpp"

#include <cstdint>
#include <cstring>

#include "common/utf8.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zuvo {

#if defined(__x86_64__)

namespace {

// What a pair (byte, next byte) may be wrong by; a pair is an error when all three lookups agree
// on some kind.
constexpr std::uint8_t kTooShort = 1 << 0;    // a lead not followed by a continuation
constexpr std::uint8_t kTooLong = 1 << 1;     // a continuation after an ASCII byte
constexpr std::uint8_t kOverlong3 = 1 << 2;   // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;    // F4 90.., F5..FF 90..
constexpr std::uint8_t kSurrogate = 1 << 4;   // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;   // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;   // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;    // a continuation after a continuation (valid inside 3- and 4-byte forms)
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// Indexed by the high nibble of the first byte, its low nibble, and the high nibble of the second.
alignas(16) constexpr std::uint8_t kByte1High[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
alignas(16) constexpr std::uint8_t kByte1Low[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
    kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};
alignas(16) constexpr std::uint8_t kByte2High[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};
// The largest byte that may stand at each place of a block's end without leaving a sequence open.
alignas(16) constexpr std::uint8_t kLastFitting[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

__attribute__((target("ssse3"))) inline __m128i load(const std::uint8_t (&table)[16]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

struct Checker {
  __m128i error = _mm_setzero_si128();
  __m128i previous = _mm_setzero_si128();
  __m128i previous_incomplete = _mm_setzero_si128();

  __attribute__((target("ssse3"))) void block(__m128i input) {
    if (_mm_movemask_epi8(input) == 0) {
      // All ASCII: fine unless the block before ended inside a sequence.
      error = _mm_or_si128(error, previous_incomplete);
      previous_incomplete = _mm_setzero_si128();
      previous = input;
      return;
    }
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i byte_1_high = _mm_shuffle_epi8(load(kByte1High), _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
    const __m128i byte_1_low = _mm_shuffle_epi8(load(kByte1Low), _mm_and_si128(prev1, nibble));
    const __m128i byte_2_high = _mm_shuffle_epi8(load(kByte2High), _mm_and_si128(_mm_srli_epi16(input, 4), nibble));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte_1_high, byte_1_low), byte_2_high);

    // Third and fourth bytes of a sequence must be continuations; there two continuations in a row
    // are right, which cancels kTwoConts.
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must_continue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    error = _mm_or_si128(error, _mm_xor_si128(must_continue, special));

    // A lead among the last three bytes that its sequence does not fit behind.
    previous_incomplete = _mm_subs_epu8(input, load(kLastFitting));
    previous = input;
  }

  bool has_error() const { return any_set(error); }
  // At the end of the text: an error, or a sequence left open.
  bool failed() const { return any_set(_mm_or_si128(error, previous_incomplete)); }

 private:
  static bool any_set(__m128i bits) { return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF; }
};

}  // namespace

bool utf8_simd_available() {
  static const bool available = __builtin_cpu_supports("ssse3");
  return available;
}

__attribute__((target("ssse3"))) bool is_valid_utf8_simd(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  Checker checker;
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    checker.block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
    // Fail early: a binary file need not be read to its end.
    if ((i & 0xFFFF) == 0 && checker.has_error()) return false;
  }
  if (i < size) {
    // The tail padded with NUL bytes, which end any sequence left open as too short.
    alignas(16) unsigned char last[16] = {};
    std::memcpy(last, bytes + i, size - i);
    checker.block(_mm_load_si128(reinterpret_cast<const __m128i*>(last)));
  }
  return !checker.failed();
}

#else

bool utf8_simd_available() { return false; }
bool is_valid_utf8_simd(std::string_view text) { return is_valid_utf8_scalar(text); }

#endif

}  // namespace zuvo
