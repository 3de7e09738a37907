// Serving the embedded front end: the path fallbacks that let every route of the single-page
// application load the shell, the content-security policy on documents, and Brotli passed through
// to clients that accept it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/asset_source.hpp"

namespace zuvo::bridge {

// The policy of the pages; documents get the script digests appended to script-src.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http://*.localhost:*; media-src 'self' data: blob: http://*.localhost:*; "
    "font-src 'self' data:; worker-src 'self' blob:; connect-src 'self' ipc: http://ipc.localhost "
    "http://*.localhost:*; frame-src http://*.localhost:*";

struct AssetReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct AssetRequest {
  std::string_view target;         // request target, query included
  bool accepts_brotli = false;
  std::string_view if_none_match;  // empty when absent
  std::string_view origin;         // the bridge's own origin, for Access-Control-Allow-Origin
};

// `assets` may be null: nothing is served then (404).
AssetReply serve_asset(const AssetSource* assets, const AssetRequest& request);

// Whether an Accept-Encoding value admits "br".
bool accepts_brotli(std::string_view accept_encoding);

std::string policy_with_digests(std::span<const std::string_view> digests);

}  // namespace zuvo::bridge
