// The SHA-256 of a file's bytes in lower-case hexadecimal, as sha256sum and the registry write it.
#pragma once

#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zuvo::testing {

inline std::string sha256_hex_of_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace zuvo::testing
