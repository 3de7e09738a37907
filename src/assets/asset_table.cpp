/*
 * Keeps the asset records sorted by path and answers lookups by binary search. The constructor
 * sorts first and then derives the script digests, so they come out in path order too. Lookups
 * hand out the compressed bytes as stored, while expand decompresses a whole record.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace zuvo::assets {

namespace {

bool is_script(std::string_view path) { return path.ends_with(".js") || path.ends_with(".mjs"); }

}  // namespace

AssetTable::AssetTable(std::span<const AssetRecord> records) : records_(records.begin(), records.end()) {
  std::sort(records_.begin(), records_.end(),
            [](const AssetRecord& a, const AssetRecord& b) { return a.path < b.path; });
  for (const auto& record : records_) {
    if (is_script(record.path)) digests_.push_back("'sha256-" + std::string(record.sha256_base64) + "'");
  }
  // The views point into digests_, so they are taken only once it has stopped growing; a later
  // reallocation would leave them dangling.
  digest_views_.assign(digests_.begin(), digests_.end());
}

const AssetTable& AssetTable::embedded() {
  static const AssetTable table(embedded_asset_records());
  return table;
}

std::shared_ptr<const bridge::AssetSource> embedded_asset_source() {
  // The table lives as long as the program; the pointer owns nothing.
  return std::shared_ptr<const bridge::AssetSource>(std::shared_ptr<void>(), &AssetTable::embedded());
}

// lower_bound yields the first path not below the key: with /a and /c stored, /b lands on /c and
// the equality check makes it null.
const AssetRecord* AssetTable::record(std::string_view path) const {
  auto it = std::lower_bound(records_.begin(), records_.end(), path,
                             [](const AssetRecord& record, std::string_view key) { return record.path < key; });
  if (it == records_.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<bridge::Asset> AssetTable::find(std::string_view path) const {
  const AssetRecord* found = record(path);
  if (!found) return std::nullopt;
  return bridge::Asset{
      .bytes = {reinterpret_cast<const char*>(found->compressed), found->compressed_size},
      .expanded_size = found->size,
      .content_type = found->content_type,
      .brotli = true,
      .digest = found->sha256_hex,
  };
}

std::optional<std::string> expand(const AssetRecord& record) {
  std::string out(record.size, '\0');
  // Goes in as the room available in out and comes back as the bytes written, so a short result is
  // refused too.
  std::size_t decoded = record.size;
  auto result = BrotliDecoderDecompress(record.compressed_size, record.compressed, &decoded,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != record.size) return std::nullopt;
  return out;
}

}  // namespace zuvo::assets
