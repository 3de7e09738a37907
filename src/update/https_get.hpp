// One GET on libcurl for the updater: https only (redirects too), the environment's proxy
// settings, a byte cap checked against the announced length before the body and against the bytes
// counted while it arrives, and error texts in the updater's words.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace zuvo::update {

inline constexpr std::uint64_t kDownloadCap = 512ull << 20;
inline constexpr std::chrono::seconds kRequestTimeout{60};

struct GetRequest {
  std::string url;
  std::string accept;
  std::optional<std::string> ca_file;
  std::uint64_t max_bytes = kDownloadCap;
  // Each chunk's length as it arrives, with the announced length when there is one.
  std::function<void(std::uint64_t chunk, std::optional<std::uint64_t> total)> on_chunk;
  // Bounds the whole exchange; otherwise the connection, and every 60 s without a byte.
  bool whole_timeout = true;
};

struct GetReply {
  long status = 0;
  std::string reason;  // the status line's reason phrase, when it had one
  std::string body;
};

// A non-2xx status is an answer without its body (none is read); the error is a transport
// failure's text.
std::expected<GetReply, std::string> https_get(const GetRequest& request);

// "404 Not Found", or "404" when the status line named no reason.
std::string status_text(const GetReply& reply);

}  // namespace zuvo::update
