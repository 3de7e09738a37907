// A page's WebSocket: authenticated by the invoke key in its first message, then the page's end of
// the hub (wire.hpp gives the messages). Frames queue without blocking the sender; a page that falls
// behind by more than the queue's limit is disconnected rather than let the queue grow.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "bridge/bridge_core.hpp"

namespace zuvo::bridge {

class PageSocket final : public PageSink, public Closable, public std::enable_shared_from_this<PageSocket> {
 public:
  PageSocket(std::shared_ptr<const BridgeCore> core, boost::beast::tcp_stream stream);
  ~PageSocket() override;
  // `ticket`: the connection's place at the bridge's gate, given up for good once the key came.
  void accept(boost::beast::http::request<boost::beast::http::string_body> request,
              loopback::ConnectionGate::Ticket ticket);
  void deliver(OutFrame frame) override;
  void shut() override;

 private:
  void read();
  void on_read(boost::beast::error_code ec);
  void handle(std::string_view text);
  void write_next();
  void fail();

  std::shared_ptr<const BridgeCore> core_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer read_buffer_;
  boost::asio::steady_timer key_timer_;
  bool authenticated_ = false;  // io strand only
  std::optional<loopback::ConnectionGate::Ticket> ticket_;
  std::atomic<PageId> page_{0};

  std::mutex mutex_;
  std::deque<OutFrame> queue_;
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool closed_ = false;
  OutFrame current_;  // the frame being written; io strand only
};

}  // namespace zuvo::bridge
