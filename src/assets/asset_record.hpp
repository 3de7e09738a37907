// One file of the embedded front end as the build generates it: its bytes are stored compressed
// with Brotli and expanded (or passed through to the page) on each request.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zuvo::assets {

struct AssetRecord {
  std::string_view path;           // absolute: "/index.html", "/assets/index-1a2b.js"
  std::string_view content_type;   // the Content-Type header value
  std::string_view sha256_hex;     // of the expanded bytes; the ETag
  std::string_view sha256_base64;  // the same digest as the content-security policy writes it
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // expanded
};

// The records compiled into this program, sorted by path; empty when it was built without a front end.
std::span<const AssetRecord> embedded_asset_records();

}  // namespace zuvo::assets
