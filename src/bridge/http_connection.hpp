// One HTTP/1.1 connection: reads a request's header, applies the bridge's checks before the body
// is read, then runs the command, serves an asset or hands the socket to a page's WebSocket.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "bridge/bridge_core.hpp"
#include "commands/reply.hpp"

namespace zuvo::bridge {

class HttpConnection final : public Closable, public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<const BridgeCore> core, boost::asio::ip::tcp::socket socket);
  // How the bridge's gate closes the connection to make room while it has not shown the key.
  loopback::ConnectionGate::Close closer();
  void start(loopback::ConnectionGate::Ticket ticket);
  void shut() override;

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void read_header();
  void on_header(boost::beast::error_code ec);
  void read_body(std::string command);
  void run_command(const std::string& command);
  void upgrade();
  void serve_asset();
  Response make_response(int status, std::string body, std::string_view content_type, bool keep_alive) const;
  void answer(int status, std::string body, std::string_view content_type, bool keep_alive);
  // Any thread: writes a command's answer at once from the thread that has it (see answer_mutex_).
  void answer_reply(const commands::Reply& reply);
  void after_answer(boost::beast::error_code ec);
  void send(Response response);
  void linger();
  void linger_more();

  std::shared_ptr<const BridgeCore> core_;
  boost::beast::tcp_stream stream_;
  boost::asio::any_io_executor executor_;  // kept apart: the stream moves to a PageSocket on upgrade
  bool upgraded_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<Response> response_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>> serializer_;
  std::string drain_;
  bool keep_alive_ = false;
  unsigned version_ = 11;
  // Empty once the connection became a page socket, which then holds it.
  std::optional<loopback::ConnectionGate::Ticket> ticket_;
  bool keyed_ = false;  // a request showed the key: later requests get the long idle time-out

  // While a command runs the connection has no operation pending, so the thread that finishes the
  // command may write the answer itself instead of waking an io thread for it; only the socket's
  // closing by `shut` can then happen at the same time, and this mutex orders the two.
  std::mutex answer_mutex_;
  bool shut_ = false;
};

}  // namespace zuvo::bridge
