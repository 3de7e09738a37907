// UTF-8 validation sixteen bytes at a time with SSSE3 table lookups, for large files: each byte is
// classified by the high nibble of its predecessor, the low nibble of its predecessor and its own
// high nibble, and an error is any combination that no valid sequence has (overlong forms,
// surrogates, values above U+10FFFF, missing or surplus continuation bytes).
#pragma once

#include <string_view>

namespace zuvo {

// Whether this processor has the instructions; checked once.
bool utf8_simd_available();
// Only where utf8_simd_available(); agrees with is_valid_utf8_scalar on every input.
bool is_valid_utf8_simd(std::string_view text);

}  // namespace zuvo
