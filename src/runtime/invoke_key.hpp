#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zuvo {

// Z85 (ZeroMQ's base-85): each 4-byte group big-endian as 5 characters. Size must be a multiple of 4.
std::string z85_encode(std::span<const std::uint8_t> bytes);
// A fresh invoke key: Z85 of 16 bytes from the system's random generator (20 characters).
std::string make_invoke_key();

}  // namespace zuvo
