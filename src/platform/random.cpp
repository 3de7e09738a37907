/*
 * Fills 16 bytes from the kernel's generator, stamps the UUID version and variant bits, and prints
 * them as hexadecimal, throwing if the generator fails.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace zuvo::platform {

std::string random_uuid_hex() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // May deliver fewer bytes than asked or be interrupted, so the loop continues from `filled`.
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random generator failed");
    }
    filled += static_cast<std::size_t>(got);
  }
  // Keeps the low four random bits: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (auto byte : bytes) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

}  // namespace zuvo::platform
