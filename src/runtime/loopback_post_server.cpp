/*
 * Turns an admitted connection into one parsed request and calls the handler with it. start() puts
 * the options, the token check and the handler into one shared block that the listener's callback
 * holds, so a connection still being served after stop() keeps them alive. serve() waits for the
 * head, sets the time-outs, reads and parses, in that order; its early returns leave the closing
 * to the owner of the connection.
 */
#include "runtime/loopback_post_server.hpp"

#include "runtime/loopback_http.hpp"
#include "runtime/loopback_reader.hpp"

namespace zuvo::loopback {

namespace {

// What every connection's thread shares.
struct Serving {
  LoopbackPostServerOptions options;
  TokenCheck token_valid;
  LoopbackPostServer::Handler handler;
};

void serve(LoopbackConnection& connection, const Serving& serving) {
  const auto& options = serving.options;
  const int fd = connection.socket.native_handle();
  // Waiting consumes nothing, so the reader below still starts at the head's first byte.
  if (!wait_for_request_head(fd, options.header_bytes, options.head_deadline)) return;
  if (!set_io_timeouts(fd, options.read_timeout, options.write_timeout)) return;
  boost::system::error_code ec;
  auto own = connection.socket.local_endpoint(ec);
  if (ec) return;

  RequestReader reader(fd);
  RequestReader::HeadError error{};
  auto lines = reader.read_head(options.header_bytes, error);
  if (!lines) {
    if (error == RequestReader::HeadError::TooLarge) http_respond(connection.socket, "431 Request Header Fields Too Large");
    return;
  }
  auto head = request_head_parse(std::move(*lines));
  if (!head) {
    http_respond(connection.socket, "400 Bad Request");
    return;
  }
  // The request borrows the connection, the reader and the token check by reference, so a handler
  // must not keep it past its return.
  LoopbackRequest request(connection, reader, std::move(*head), own.port(), serving.token_valid);
  serving.handler(request);
}

}  // namespace

std::expected<std::unique_ptr<LoopbackPostServer>, std::string> LoopbackPostServer::start(
    LoopbackPostServerOptions options, TokenCheck token_valid, Handler handler, LoopbackListener::Runner runner) {
  auto serving = std::make_shared<Serving>();
  serving->options = options;
  serving->token_valid = std::move(token_valid);
  serving->handler = std::move(handler);
  auto listener = LoopbackListener::start(
      options.listener, [serving](LoopbackConnection& connection) { serve(connection, *serving); }, std::move(runner));
  if (!listener) return std::unexpected(listener.error());
  return std::unique_ptr<LoopbackPostServer>(new LoopbackPostServer(std::move(*listener)));
}

}  // namespace zuvo::loopback
