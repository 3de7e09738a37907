#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace zuvo::assets {

namespace {

bool path_less(const AssetRecord& a, const AssetRecord& b) { return a.path < b.path; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape stays as written, as browsers leave it.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool is_script(std::string_view path) { return path.ends_with(".js") || path.ends_with(".mjs"); }

}  // namespace

AssetTable::AssetTable(std::span<const AssetRecord> records) : records_(records.begin(), records.end()) {
  std::sort(records_.begin(), records_.end(), path_less);
}

const AssetTable& AssetTable::embedded() {
  static const AssetTable table(embedded_asset_records());
  return table;
}

const AssetRecord* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(records_.begin(), records_.end(), path,
                             [](const AssetRecord& record, std::string_view key) { return record.path < key; });
  if (it == records_.end() || it->path != path) return nullptr;
  return &*it;
}

const AssetRecord* AssetTable::resolve(std::string_view url_path) const {
  // The query and fragment are not part of the path; cut them before decoding so an encoded "?"
  // stays in the name.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  std::string path = percent_decode(url_path);
  if (path.ends_with('/')) path.pop_back();
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  for (const std::string& candidate : {"/" + path, "/" + path + ".html", "/" + path + "/index.html"}) {
    if (const AssetRecord* record = find(candidate)) return record;
  }
  return find("/index.html");
}

std::vector<std::string> AssetTable::script_digests() const {
  std::vector<std::string> digests;
  for (const auto& record : records_) {
    if (is_script(record.path)) digests.push_back("'sha256-" + std::string(record.sha256) + "'");
  }
  return digests;
}

std::optional<std::string> expand(const AssetRecord& record) {
  std::string out(record.size, '\0');
  std::size_t decoded = record.size;
  auto result = BrotliDecoderDecompress(record.compressed_size, record.compressed, &decoded,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != record.size) return std::nullopt;
  return out;
}

}  // namespace zuvo::assets
