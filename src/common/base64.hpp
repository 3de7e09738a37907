// Standard base64 (RFC 4648 alphabet, "=" padding), strict on the way in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo {

std::string base64_encode(std::string_view bytes);
// Canonical input only: a length that is a multiple of four, no white space, padding only at the
// end, and zero bits where the last character carries no data. None otherwise.
std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace zuvo
