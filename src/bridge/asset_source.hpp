// Where the bridge finds the embedded front end. The build generates a table of Brotli-compressed
// files that implements this; until it exists the bridge serves no assets.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace zuvo::bridge {

struct Asset {
  std::string_view bytes;          // as stored: Brotli-compressed when `brotli` is set
  std::size_t expanded_size = 0;   // size after decompression (== bytes.size() when not compressed)
  std::string_view content_type;   // e.g. "text/javascript; charset=utf-8"
  bool brotli = true;
  std::string_view digest;         // hex SHA-256 of the expanded bytes; served as the ETag
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // Exact, byte-for-byte lookup of an absolute path ("/index.html", "/assets/index-abc.js").
  // The bridge applies the fallbacks (".html", "/index.html", the shell) itself.
  virtual std::optional<Asset> find(std::string_view path) const = 0;
  // "'sha256-<base64>'" of every script file, added to script-src of HTML documents.
  virtual std::span<const std::string_view> script_digests() const = 0;
};

}  // namespace zuvo::bridge
