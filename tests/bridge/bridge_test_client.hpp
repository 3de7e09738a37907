// Plain-socket clients for the bridge tests: raw HTTP requests (so malformed ones can be sent) and a
// page WebSocket.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/boost.hpp"

namespace zuvo::bridge::testing {

struct RawAnswer {
  int status = 0;
  std::string body;
};

// Sends `request` as is and reads one answer; status 0 when the server closed without one.
inline RawAnswer raw_exchange(std::uint16_t port, const std::string& request) {
  namespace beast = boost::beast;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
  stream.expires_after(std::chrono::seconds(20));
  beast::error_code ec;
  boost::asio::write(stream, boost::asio::buffer(request), ec);
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  parser.body_limit(64 << 20);
  beast::http::read(stream, buffer, parser, ec);
  if (ec && !parser.is_header_done()) return {};
  return {static_cast<int>(parser.get().result_int()), parser.get().body()};
}

struct Post {
  std::string command;
  std::string body = "{}";
  std::string origin;  // empty: the bridge's own
  std::string key;     // empty: none sent
  std::string extra_headers;
};

inline std::string own_origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

inline std::string post_text(std::uint16_t port, const Post& post) {
  std::string text = "POST /ipc/" + post.command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  text += "Origin: " + (post.origin.empty() ? own_origin(port) : post.origin) + "\r\n";
  if (!post.key.empty()) text += "X-Zuvo-Key: " + post.key + "\r\n";
  text += post.extra_headers;
  text += "Content-Length: " + std::to_string(post.body.size()) + "\r\nConnection: close\r\n\r\n" + post.body;
  return text;
}

// A page: WebSocket on /ipc/ws, authenticated with `key`.
class PageClient {
 public:
  PageClient(std::uint16_t port, const std::string& key, std::string origin = {})
      : ws_(io_) {
    namespace beast = boost::beast;
    beast::get_lowest_layer(ws_).connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    ws_.set_option(beast::websocket::stream_base::decorator([&](beast::websocket::request_type& request) {
      request.set(beast::http::field::origin, origin.empty() ? own_origin(port) : origin);
    }));
    ws_.read_message_max(64 << 20);
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ipc/ws");
    if (!key.empty()) send({{"key", key}});
  }
  void send(const nlohmann::json& message) { ws_.write(boost::asio::buffer(message.dump())); }
  // The next text message as JSON; binary frames come back as {"binary": <bytes as string>}.
  nlohmann::json next() {
    boost::beast::flat_buffer buffer;
    ws_.read(buffer);
    auto text = boost::beast::buffers_to_string(buffer.data());
    if (ws_.got_binary()) return {{"binary", text}};
    return nlohmann::json::parse(text);
  }
  // Reads until the server closes; true when it did.
  bool closed_by_server() {
    boost::beast::error_code ec;
    for (;;) {
      boost::beast::flat_buffer buffer;
      ws_.read(buffer, ec);
      if (ec) return true;
    }
  }
  auto& stream() { return ws_; }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
};

}  // namespace zuvo::bridge::testing
