// The loopback POST server that the program's small HTTP/1.1 receivers are handlers on (agents'
// hooks, browser tools): one request per connection, read within size and time limits, its head
// parsed one way for every handler, answered once, then closed.
//
// Before a handler runs, the server itself answers what no handler could take: a head over its cap
// or ended early "431 Request Header Fields Too Large", a head without a request line "400 Bad
// Request"; a silent, trickling or failing client is closed without an answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "runtime/loopback_listener.hpp"
#include "runtime/loopback_request.hpp"

namespace zuvo::loopback {

struct LoopbackPostServerOptions {
  LoopbackListenerOptions listener;
  std::size_t header_bytes = 16 * 1024;  // request line and header lines with their line ends
  // The whole head must come within this, however slowly it trickles.
  std::chrono::milliseconds head_deadline{5'000};
  std::chrono::milliseconds read_timeout{10'000};  // each read of the body
  std::chrono::milliseconds write_timeout{10'000};
};

class LoopbackPostServer {
 public:
  using Handler = std::function<void(LoopbackRequest&)>;

  // Listens on 127.0.0.1 at a port the system picks; `token_valid` is what the request's
  // caller_token() asks; `handler` is called on the connection's thread. Failure: the system's text.
  static std::expected<std::unique_ptr<LoopbackPostServer>, std::string> start(
      LoopbackPostServerOptions options, TokenCheck token_valid, Handler handler,
      LoopbackListener::Runner runner = {});

  std::uint16_t port() const { return listener_->port(); }
  std::size_t open_connections() const { return listener_->open_connections(); }
  // Stops accepting; see LoopbackListener::stop. The destructor stops too.
  void stop() { listener_->stop(); }

 private:
  explicit LoopbackPostServer(std::unique_ptr<LoopbackListener> listener) : listener_(std::move(listener)) {}
  std::unique_ptr<LoopbackListener> listener_;
};

}  // namespace zuvo::loopback
