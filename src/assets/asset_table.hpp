// The front end's files by path, as the bridge asks for them: exact lookup of the compressed bytes
// and the script digests that the content-security policy lists. The bridge applies the fallbacks
// of client routes itself.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_record.hpp"
#include "bridge/asset_source.hpp"

namespace zuvo::assets {

class AssetTable final : public bridge::AssetSource {
 public:
  explicit AssetTable(std::span<const AssetRecord> records);
  // The table built into this program.
  static const AssetTable& embedded();

  bool empty() const { return records_.empty(); }
  std::span<const AssetRecord> records() const { return records_; }

  // Exact, byte-for-byte match of an absolute path.
  const AssetRecord* record(std::string_view path) const;

  std::optional<bridge::Asset> find(std::string_view path) const override;
  // "'sha256-<base64>'" of every script (.js, .mjs), in path order.
  std::span<const std::string_view> script_digests() const override { return digest_views_; }

 private:
  std::vector<AssetRecord> records_;
  std::vector<std::string> digests_;
  std::vector<std::string_view> digest_views_;
};

// The embedded table as the bridge takes it.
std::shared_ptr<const bridge::AssetSource> embedded_asset_source();

// The expanded bytes of a record; none when the stored data does not expand to its recorded size.
std::optional<std::string> expand(const AssetRecord& record);

}  // namespace zuvo::assets
