// Strict standard base64 (RFC 4648 alphabet, padding required): DevTools pictures and saved shots.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo {

// None for a character outside the alphabet, a length that is not a multiple of four, or
// padding anywhere but at the end.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace zuvo
