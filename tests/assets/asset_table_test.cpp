/*
 * Checks that the asset table finds compressed files by their exact path, lists the script
 * digests, and that expand gives back the original bytes. The helpers compute digests and
 * compressed data directly with OpenSSL and brotli, which gives the tests a yardstick apart from
 * the table. FixtureTable uses them to build records over its own storage, and the last test holds
 * the table built into the program to the same digests.
 */
#include "assets/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zuvo::assets {
namespace {

// Returns the 32 raw bytes, which may include NULs, and not text; callers pass them on to hex or
// base64.
std::string sha256(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string base64(std::string_view bytes) {
  // Base64 writes four characters for each started group of three bytes, so a 32-byte digest needs
  // 4 * 11 = 44. EVP_EncodeBlock adds a NUL after them, which falls on the string's own
  // terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a byte from 0x80 up would be negative in a signed char, and the
  // shifted value would index before the array.
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string brotli(std::string_view data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  // Goes in as the room available and comes back as the bytes written, to which the buffer is then
  // cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Records over compressed copies that the fixture owns, built the way the generator builds them.
struct FixtureTable {
  // Fills all the maps first and builds the records from them in a second pass, so the strings a
  // record refers to are complete by then.
  explicit FixtureTable(std::map<std::string, std::string> files) : contents(std::move(files)) {
    for (const auto& [path, data] : contents) {
      compressed[path] = brotli(data);
      hex_digests[path] = hex(sha256(data));
      base64_digests[path] = base64(sha256(data));
    }
    for (const auto& [path, data] : contents) {
      // Has to be a reference: the record keeps the data pointer after the loop, and a local copy
      // would be gone by then. The map does not move its strings when it grows.
      const std::string& packed = compressed[path];
      records.push_back({path, "text/plain", hex_digests[path], base64_digests[path],
                         reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), data.size()});
    }
    std::reverse(records.begin(), records.end());  // the table must not rely on the caller's order
  }
  // The records point into `compressed`, so the fixture has to outlive every table made from them.
  std::map<std::string, std::string> contents, compressed, hex_digests, base64_digests;
  std::vector<AssetRecord> records;
};

TEST(AssetTable, FindsExactPathsWithDigestsAndCompressedBytes) {
  // Besides plain text there is a path with a blank, content that starts with a NUL and an empty
  // file, which must still be found and expand to zero bytes.
  FixtureTable fixture({{"/index.html", "<div id=\"root\"></div>"},
                        {"/assets/index-abc.js", "console.log(1)"},
                        {"/assets/worker.mjs", "export {}"},
                        {"/assets/index-abc.css", "body{}"},
                        {"/assets/a b.woff2", std::string("\0\1\2", 3)},
                        {"/empty.txt", ""}});
  AssetTable table(fixture.records);

  // Byte-for-byte: no case folding, no trailing-slash or extension guessing (the bridge's fallbacks).
  for (std::string_view missing : {"/Index.html", "/index", "/index.html/", "index.html", "/assets/a%20b.woff2", ""}) {
    EXPECT_FALSE(table.find(missing).has_value()) << missing;
  }
  for (const auto& [path, data] : fixture.contents) {
    auto asset = table.find(path);
    ASSERT_TRUE(asset.has_value()) << path;
    EXPECT_TRUE(asset->brotli);
    // The asset carries the compressed bytes as they are, with the original length beside them;
    // only expand decompresses.
    EXPECT_EQ(asset->bytes, fixture.compressed[path]) << path;
    EXPECT_EQ(asset->expanded_size, data.size()) << path;
    EXPECT_EQ(asset->digest, hex(sha256(data))) << path;
    auto bytes = expand(*table.record(path));
    ASSERT_TRUE(bytes.has_value()) << path;
    EXPECT_EQ(*bytes, data) << path;
  }

  // Scripts only, in path order, in the form the content-security policy takes.
  std::vector<std::string_view> digests(table.script_digests().begin(), table.script_digests().end());
  // "/assets/index-abc.js" sorts before "/assets/worker.mjs", so its digest comes first. The page,
  // the style sheet and the font add none.
  std::string js = "'sha256-" + base64(sha256("console.log(1)")) + "'";
  std::string mjs = "'sha256-" + base64(sha256("export {}")) + "'";
  EXPECT_EQ(digests, (std::vector<std::string_view>{js, mjs}));
  // A known vector: the digest of "abc" as the policy writes it.
  EXPECT_EQ(base64(sha256("abc")), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST(AssetTable, RefusesDataThatDoesNotExpandToItsRecordedSize) {
  std::string original(100000, 'z');
  std::string packed = brotli(original);
  auto data = reinterpret_cast<const unsigned char*>(packed.data());
  // The digests are left empty, and expanding still succeeds, so expand goes by the data and the
  // recorded size and does not compare digests.
  EXPECT_TRUE(expand({"/a", "", "", "", data, packed.size(), original.size()}).has_value());
  // The size must match exactly: one byte too few and one too many are both refused. The cases
  // after it cut the stream in half and feed text that is not brotli.
  EXPECT_FALSE(expand({"/a", "", "", "", data, packed.size(), original.size() - 1}).has_value());
  EXPECT_FALSE(expand({"/a", "", "", "", data, packed.size(), original.size() + 1}).has_value());
  EXPECT_FALSE(expand({"/a", "", "", "", data, packed.size() / 2, original.size()}).has_value());
  std::string garbage = "not brotli at all";
  EXPECT_FALSE(expand({"/a", "", "", "", reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size(), 10})
                   .has_value());
}

// The table the build generated: every record expands to the bytes its digest names, so the
// generator, the assembler's .incbin and the decoder agree end to end.
TEST(EmbeddedAssets, EveryRecordExpandsToItsDigest) {
  const AssetTable& table = AssetTable::embedded();
  // An empty table is a valid build without the front end, so the test is skipped, not failed.
  if (table.empty()) GTEST_SKIP() << "built without the front end";
  std::string_view previous;
  for (const auto& record : table.records()) {
    // Strictly less, so paths are sorted and none appears twice. The first comparison is with an
    // empty string, which also rules out an empty path.
    EXPECT_LT(previous, record.path);
    previous = record.path;
    auto bytes = expand(record);
    ASSERT_TRUE(bytes.has_value()) << record.path;
    EXPECT_EQ(base64(sha256(*bytes)), record.sha256_base64) << record.path;
    EXPECT_EQ(hex(sha256(*bytes)), record.sha256_hex) << record.path;
    if (record.path.ends_with(".js")) {
      // Browsers refuse to run a module script that is served without a JavaScript type.
      EXPECT_TRUE(record.content_type.starts_with("text/javascript")) << record.path;
    }
  }
  const AssetRecord* shell = table.record("/index.html");
  // A path that is not in the table gives a null pointer, so the test has to stop here before the
  // record is read.
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->content_type, "text/html; charset=utf-8");
  EXPECT_NE(expand(*shell)->find("id=\"root\""), std::string::npos);
}

}  // namespace
}  // namespace zuvo::assets
