// The browser tools' loopback endpoint: HTTP/1.1 POSTs to "/mcp" on 127.0.0.1, one JSON-RPC message
// or batch per connection, answered in the same exchange. Each connection has a thread of its own
// that also carries the tool call; the application is reached only through BrowserToolHost.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "browser_tools/tool_host.hpp"
#include "runtime/loopback_post_server.hpp"

namespace zuvo::browser_tools {

struct BrowserEndpointLimits {
  std::size_t max_connections = 32;
  // The whole request head must arrive within this, however slowly it trickles.
  std::chrono::milliseconds head_deadline{10'000};
  std::chrono::milliseconds read_timeout{10'000};  // each read of the body
  std::chrono::milliseconds write_timeout{90'000};
  std::size_t header_bytes = 16 * 1024;
  std::size_t body_bytes = 1024 * 1024;
};

class BrowserEndpoint {
 public:
  // Listens on 127.0.0.1 with a port the system chooses. Failure: the system's text.
  static std::expected<std::unique_ptr<BrowserEndpoint>, std::string> start(std::shared_ptr<BrowserToolHost> host,
                                                                            BrowserEndpointLimits limits = {});
  BrowserEndpoint(const BrowserEndpoint&) = delete;
  BrowserEndpoint& operator=(const BrowserEndpoint&) = delete;
  // Stops accepting and waits a short while for the connections in progress.
  ~BrowserEndpoint() = default;

  std::uint16_t port() const { return server_->port(); }
  std::size_t open_connections() const { return server_->open_connections(); }

 private:
  explicit BrowserEndpoint(std::unique_ptr<loopback::LoopbackPostServer> server) : server_(std::move(server)) {}
  std::unique_ptr<loopback::LoopbackPostServer> server_;
};

}  // namespace zuvo::browser_tools
