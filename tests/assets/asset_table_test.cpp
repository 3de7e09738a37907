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

std::string sha256_base64(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out(4 * ((length + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(length));
  return out;
}

std::string brotli(std::string_view data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Records over compressed copies that the fixture owns, built the way the generator builds them.
struct FixtureTable {
  explicit FixtureTable(std::map<std::string, std::string> files) : contents(std::move(files)) {
    for (const auto& [path, data] : contents) {
      compressed[path] = brotli(data);
      digests[path] = sha256_base64(data);
    }
    for (const auto& [path, data] : contents) {
      const std::string& packed = compressed[path];
      records.push_back({path, "text/plain", digests[path], reinterpret_cast<const unsigned char*>(packed.data()),
                         packed.size(), data.size()});
    }
    std::reverse(records.begin(), records.end());  // the table must not rely on the caller's order
  }
  std::map<std::string, std::string> contents, compressed, digests;
  std::vector<AssetRecord> records;
};

TEST(AssetTable, ResolvesPathsWithTheShellFallback) {
  FixtureTable fixture({{"/index.html", "<div id=\"root\"></div>"},
                        {"/about.html", "about"},
                        {"/docs/index.html", "docs"},
                        {"/assets/index-abc.js", "console.log(1)"},
                        {"/assets/worker.mjs", "export {}"},
                        {"/assets/index-abc.css", "body{}"},
                        {"/assets/a b.woff2", std::string("\0\1\2", 3)}});
  AssetTable table(fixture.records);

  struct Case {
    std::string_view request;
    std::string_view served;
  };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/assets/index-abc.js?v=2#top", "/assets/index-abc.js"},
      {"/assets/index%2Dabc.js", "/assets/index-abc.js"},
      {"/assets/a%20b.woff2", "/assets/a b.woff2"},
      {"/assets/index-abc.js/", "/assets/index-abc.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/ASSETS/index-abc.js", "/index.html"},  // byte-for-byte: letter case matters
      {"/workspace/settings", "/index.html"},   // a client route
      {"/assets/missing.js", "/index.html"},
      {"/%zz", "/index.html"},                  // a malformed escape is kept, not a crash
      {"/assets/index-abc.js%3Fv=2", "/index.html"},
  };
  for (const auto& c : cases) {
    const AssetRecord* record = table.resolve(c.request);
    ASSERT_NE(record, nullptr) << c.request;
    EXPECT_EQ(record->path, c.served) << c.request;
  }

  EXPECT_EQ(table.find("/about"), nullptr);
  EXPECT_EQ(table.find("/Index.html"), nullptr);
  ASSERT_NE(table.find("/assets/worker.mjs"), nullptr);

  // Every file expands to exactly its original bytes.
  for (const auto& record : table.records()) {
    auto bytes = expand(record);
    ASSERT_TRUE(bytes.has_value()) << record.path;
    EXPECT_EQ(*bytes, fixture.contents[std::string(record.path)]) << record.path;
  }

  // Scripts only, in path order, in the form the content-security policy takes.
  EXPECT_EQ(table.script_digests(),
            (std::vector<std::string>{"'sha256-" + sha256_base64("console.log(1)") + "'",
                                      "'sha256-" + sha256_base64("export {}") + "'"}));

  // A table without a shell serves nothing for unknown paths.
  AssetTable bare(std::span(fixture.records).last(1));  // "/about.html" only
  EXPECT_EQ(bare.resolve("/unknown"), nullptr);
}

TEST(AssetTable, RefusesDataThatDoesNotExpandToItsRecordedSize) {
  std::string original(100000, 'z');
  std::string packed = brotli(original);
  auto data = reinterpret_cast<const unsigned char*>(packed.data());
  EXPECT_TRUE(expand({"/a", "", "", data, packed.size(), original.size()}).has_value());
  EXPECT_FALSE(expand({"/a", "", "", data, packed.size(), original.size() - 1}).has_value());
  EXPECT_FALSE(expand({"/a", "", "", data, packed.size(), original.size() + 1}).has_value());
  EXPECT_FALSE(expand({"/a", "", "", data, packed.size() / 2, original.size()}).has_value());
  std::string garbage = "not brotli at all";
  EXPECT_FALSE(expand({"/a", "", "", reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size(), 10})
                   .has_value());
}

// The table the build generated: every record expands to the bytes its digest names, so the
// generator, the assembler's .incbin and the decoder agree end to end.
TEST(EmbeddedAssets, EveryRecordExpandsToItsDigest) {
  const AssetTable& table = AssetTable::embedded();
  if (table.empty()) GTEST_SKIP() << "built without the front end";
  std::string_view previous;
  for (const auto& record : table.records()) {
    EXPECT_LT(previous, record.path);
    previous = record.path;
    auto bytes = expand(record);
    ASSERT_TRUE(bytes.has_value()) << record.path;
    EXPECT_EQ(sha256_base64(*bytes), record.sha256) << record.path;
    if (record.path.ends_with(".js")) {
      EXPECT_TRUE(record.content_type.starts_with("text/javascript")) << record.path;
    }
  }
  const AssetRecord* shell = table.resolve("/");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->path, "/index.html");
  EXPECT_EQ(shell->content_type, "text/html; charset=utf-8");
  EXPECT_NE(expand(*shell)->find("id=\"root\""), std::string::npos);
}

}  // namespace
}  // namespace zuvo::assets
