/*
 * Checks how a request target becomes an asset reply, without a server or real asset files.
 * FakeAssets hands out each text only in brotli form together with its plain size, so serve_asset
 * has to unpack it for a client that does not take brotli. The tests call serve_asset directly and
 * compare status, body and headers, the last read through header().
 */
#include "bridge/asset_responder.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

namespace zuvo::bridge {
namespace {

std::string compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  // Goes in as the buffer's capacity and comes back as the length written, to which the string is
  // then cut.
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

class FakeAssets final : public AssetSource {
 public:
  void add(std::string path, std::string text, std::string type) {
    auto& stored = files_[path];
    stored.text = text;
    stored.compressed = compress(text);
    stored.type = std::move(type);
    // Made from the path alone: adding a path again with other text replaces the entry but keeps
    // its digest.
    stored.digest = "d-" + path;
  }
  std::optional<Asset> find(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return std::nullopt;
    return Asset{it->second.compressed, it->second.text.size(), it->second.type, true, it->second.digest};
  }
  std::span<const std::string_view> script_digests() const override { return digests_; }

 private:
  struct Stored {
    std::string text, compressed, type, digest;
  };
  std::map<std::string, Stored> files_;
  std::vector<std::string_view> digests_{"'sha256-AAA='", "'sha256-BBB='"};
};

// Names are compared byte for byte, and a missing header gives the same empty string as an empty
// one.
std::string header(const AssetReply& reply, std::string_view name) {
  for (const auto& [key, value] : reply.headers)
    if (key == name) return value;
  return "";
}

TEST(AssetResponder, FallsBackToTheShellAndSendsThePolicyWithDocuments) {
  FakeAssets assets;
  const std::string shell = "<!doctype html><title>ZUVOFORGE</title>";
  const std::string script = "console.log('entry');";
  assets.add("/index.html", shell, "text/html; charset=utf-8");
  assets.add("/assets/index-abc.js", script, "text/javascript; charset=utf-8");
  assets.add("/docs.html", "docs", "text/html; charset=utf-8");
  assets.add("/guide/index.html", "guide", "text/html; charset=utf-8");

  struct Case {
    std::string_view target;
    std::string body;
  };
  // The query is cut off and escapes are decoded before the lookup (%61 is `a`); /docs finds
  // /docs.html, /guide/ finds /guide/index.html, and a path that matches nothing gets the shell
  // with status 200.
  const Case cases[] = {
      {"/", shell},
      {"/assets/index-abc.js", script},
      {"/assets/index-abc.js?v=1", script},
      {"/Assets/index-abc.js", shell},  // byte-for-byte: a case difference falls back
      {"/docs", "docs"},
      {"/guide/", "guide"},
      {"/workbench/some/route", shell},
      {"/%61ssets/index-abc.js", script},
  };
  for (const auto& c : cases) {
    auto reply = serve_asset(&assets, {c.target, false, "", "http://127.0.0.1:1"});
    EXPECT_EQ(reply.status, 200) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
    EXPECT_EQ(header(reply, "Content-Encoding"), "") << c.target;
    // Every expected body but the script is HTML, so the policy must be there for the others and
    // absent for it.
    bool document = c.body != script;
    EXPECT_EQ(!header(reply, "Content-Security-Policy").empty(), document) << c.target;
  }

  auto shell_reply = serve_asset(&assets, {"/", false, "", "http://127.0.0.1:1"});
  EXPECT_EQ(header(shell_reply, "Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='; style-src 'self' "
            "'unsafe-inline'; img-src 'self' data: blob: http://*.localhost:*; media-src 'self' data: blob: "
            "http://*.localhost:*; font-src 'self' data:; worker-src 'self' blob:; connect-src 'self' ipc: "
            "http://ipc.localhost http://*.localhost:*; frame-src http://*.localhost:*");
  // The constant is the policy before the script digests go in: two of them at 14 characters,
  // space included, make 365 - 28 = 337.
  EXPECT_EQ(kContentSecurityPolicy.size(), 337u);

  // Brotli goes out as stored when the client takes it; a matching ETag answers 304.
  auto compressed = serve_asset(&assets, {"/assets/index-abc.js", true, "", "http://127.0.0.1:1"});
  EXPECT_EQ(header(compressed, "Content-Encoding"), "br");
  EXPECT_EQ(compressed.body, compress(script));
  auto cached = serve_asset(&assets, {"/assets/index-abc.js", true, header(compressed, "ETag"), "http://127.0.0.1:1"});
  EXPECT_EQ(cached.status, 304);

  EXPECT_EQ(serve_asset(nullptr, {"/", true, "", ""}).status, 404);
  // A malformed escape is an error of its own and does not fall back to the shell.
  EXPECT_EQ(serve_asset(&assets, {"/%zz", true, "", ""}).status, 400);
}

TEST(AssetResponder, AcceptEncodingParsing) {
  const std::pair<std::string_view, bool> cases[] = {
      {"gzip, deflate, br", true}, {"br;q=0", false},     {"br;q=0.000", false}, {"br;q=0.5", true},
      {"gzip", false},             {"brotli", false},     {" br ", true},        {"", false},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(accepts_brotli(value), expected) << value;
}

}  // namespace
}  // namespace zuvo::bridge
