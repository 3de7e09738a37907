/*
 * Answers requests for front-end files. serve_asset reduces the target to a path, tries a fixed
 * list of fallbacks in the source and replies with the first hit: 304 when the client's copy is
 * current, the stored Brotli bytes when accepted, else the expanded bytes. Failures become short
 * plain-text replies.
 */
#include "bridge/asset_responder.hpp"

#include <brotli/decode.h>

#include <optional>

#include "bridge/percent_decode.hpp"
#include "common/text.hpp"

namespace zuvo::bridge {

namespace {

std::optional<std::string> expand(const Asset& asset) {
  if (!asset.brotli) return std::string(asset.bytes);
  std::string out(asset.expanded_size, '\0');
  std::size_t size = out.size();
  auto result = BrotliDecoderDecompress(asset.bytes.size(), reinterpret_cast<const std::uint8_t*>(asset.bytes.data()),
                                        &size, reinterpret_cast<std::uint8_t*>(out.data()));
  // Output shorter than the recorded size counts as damage too, since out would end in zero bytes.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.expanded_size) return std::nullopt;
  return out;
}

AssetReply plain(int status, std::string text) {
  return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text)};
}

}  // namespace

// Walks the comma-separated list until the first "br" item, which decides alone: "gzip, br;q=0.5"
// gives true, "gzip" or "*" gives false.
bool accepts_brotli(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    auto item = trim_any(accept_encoding.substr(0, comma), kSpaceTab);
    accept_encoding = comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    auto semicolon = item.find(';');
    if (trim_any(item.substr(0, semicolon), kSpaceTab) != "br") continue;
    if (semicolon == std::string_view::npos) return true;
    auto params = trim_any(item.substr(semicolon + 1), kSpaceTab);
    // "q=0", "q=0.0", "q=0.000" refuse the coding.
    if (params.starts_with("q=")) {
      auto q = params.substr(2);
      // A character other than "0" and "." means a weight above zero: "0.001" is accepted for its
      // 1, "0.000" is refused.
      return q.find_first_not_of("0.") != std::string_view::npos;
    }
    return true;
  }
  return false;
}

std::string policy_with_digests(std::span<const std::string_view> digests) {
  std::string policy(kContentSecurityPolicy);
  constexpr std::string_view kAnchor = "'wasm-unsafe-eval'";
  std::string extra;
  for (auto digest : digests) {
    extra += ' ';
    extra += digest;
  }
  // The digests land right after the anchor, inside script-src, each led by a space. The anchor
  // must stay in kContentSecurityPolicy, because the position found is used unchecked.
  policy.insert(policy.find(kAnchor) + kAnchor.size(), extra);
  return policy;
}

AssetReply serve_asset(const AssetSource* assets, const AssetRequest& request) {
  std::string_view target = request.target;
  // Cut before decoding, so an escaped "%3F" stays part of the path instead of starting a query.
  target = target.substr(0, target.find_first_of("?#"));
  auto decoded = percent_decode(target);
  if (!decoded) return plain(400, "the path is not valid");
  if (!assets) return plain(404, "this build carries no front end");

  std::string_view path = *decoded;
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string base = path.empty() ? std::string("index.html") : std::string(path);
  // Tried in order: "/settings/" gives "/settings", "/settings.html", "/settings/index.html", then
  // the shell. "/" leaves an empty path and starts at "/index.html". An unknown path therefore
  // gets the shell, and 404 remains for a source without one.
  const std::string candidates[] = {"/" + base, "/" + base + ".html", "/" + base + "/index.html", "/index.html"};

  for (const auto& candidate : candidates) {
    auto asset = assets->find(candidate);
    if (!asset) continue;
    AssetReply reply;
    reply.headers.emplace_back("Content-Type", std::string(asset->content_type));
    reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(request.origin));
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Cache-Control", "no-cache");
    // Tests the candidate, not the requested path, so a route that fell back to the shell gets the
    // policy as well.
    if (candidate.ends_with(".html")) {
      reply.headers.emplace_back("Content-Security-Policy", policy_with_digests(assets->script_digests()));
    }
    std::string etag;
    if (!asset->digest.empty()) {
      etag = "\"" + std::string(asset->digest) + "\"";
      reply.headers.emplace_back("ETag", etag);
      // Matches only the one quoted digest; a list of tags gets the full reply. The 304 leaves
      // before any expansion, with the headers so far and no body.
      if (request.if_none_match == etag) {
        reply.status = 304;
        return reply;
      }
    }
    if (asset->brotli && request.accepts_brotli) {
      reply.headers.emplace_back("Content-Encoding", "br");
      reply.headers.emplace_back("Vary", "Accept-Encoding");
      reply.body = std::string(asset->bytes);
      return reply;
    }
    auto expanded = expand(*asset);
    // Builds a fresh reply, so the headers gathered above, the ETag among them, are dropped.
    if (!expanded) return plain(500, "the embedded file " + candidate + " is damaged");
    reply.body = std::move(*expanded);
    return reply;
  }
  return plain(404, "not found");
}

}  // namespace zuvo::bridge
