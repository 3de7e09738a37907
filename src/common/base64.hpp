// Standard base64 (RFC 4648 alphabet, "=" padding), strict on the way in.
// Strict standard base64 (RFC 4648 alphabet, padding required): DevTools pictures and saved shots.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo {

std::string base64_encode(std::string_view bytes);
// Canonical input only: a length that is a multiple of four, no white space, padding only at the
// end, and zero bits where the last character carries no data. None otherwise.
std::optional<std::string> base64_decode_strict(std::string_view text);
// None for a character outside the alphabet, a length that is not a multiple of four, or
// padding anywhere but at the end.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace zuvo
