// The front end's files by path: exact lookup, the shell fallback for client routes, expansion,
// and the script digests that the content-security policy lists.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_record.hpp"

namespace zuvo::assets {

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetRecord> records);
  // The table built into this program.
  static const AssetTable& embedded();

  bool empty() const { return records_.empty(); }
  std::span<const AssetRecord> records() const { return records_; }

  // Exact, byte-for-byte match of an absolute path.
  const AssetRecord* find(std::string_view path) const;

  // The record a request for `url_path` is served from: the percent-decoded path without one
  // trailing and one leading "/" ("" means "index.html"), tried as is, with ".html", with
  // "/index.html", and finally "index.html" itself. Null only when the table has no shell.
  const AssetRecord* resolve(std::string_view url_path) const;

  // "'sha256-<base64>'" of every script (.js, .mjs), in path order.
  std::vector<std::string> script_digests() const;

 private:
  std::vector<AssetRecord> records_;
};

// The expanded bytes of a record; none when the stored data does not expand to its recorded size.
std::optional<std::string> expand(const AssetRecord& record);

}  // namespace zuvo::assets
