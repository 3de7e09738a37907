/*
 * Runs one page's WebSocket: it accepts the upgrade, demands the key as the first message within a
 * time limit, then turns the page's messages into hub calls and writes the hub's frames one at a
 * time. Reads form one chain of handlers and writes another, which `deliver` starts when none is
 * running. Since `deliver` can run on a sender's thread, it touches only state under the mutex and
 * posts the socket work to the executor. Pending handlers hold a shared pointer, so the object
 * outlives them.
 */
#include "bridge/page_socket.hpp"

#include <iostream>

#include "bridge/wire.hpp"
#include "common/text.hpp"
#include "runtime/invoke_key.hpp"

namespace zuvo::bridge {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

PageSocket::PageSocket(std::shared_ptr<const BridgeCore> core, beast::tcp_stream stream)
    : core_(std::move(core)), ws_(std::move(stream)), key_timer_(ws_.get_executor()) {}

PageSocket::~PageSocket() {
  if (auto page = page_.exchange(0)) core_->hub->remove_page(page);
}

void PageSocket::accept(beast::http::request<beast::http::string_body> request,
                        loopback::ConnectionGate::Ticket ticket) {
  // Needs an object already owned by a shared_ptr, which is why this cannot happen in the
  // constructor.
  core_->track(shared_from_this());
  ticket_.emplace(std::move(ticket));
  // Only posts: the gate calls this with its lock held, where the socket must not end.
  auto closer = [executor = ws_.get_executor(), weak = weak_from_this()] {
    boost::asio::post(executor, [weak] {
      if (auto self = weak.lock()) self->fail();
    });
  };
  if (!ticket_->set_close(std::move(closer))) return fail();
  // The WebSocket layer brings its own time-outs, set on the next line; the TCP stream's timer
  // must be off or the two would interfere.
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(core_->limits.socket_message_bytes);
  // One frame per message, written straight from the shared buffer; fragmenting would cut a 64 KiB
  // event into sixteen writes.
  ws_.auto_fragment(false);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->fail();
    self->key_timer_.expires_after(self->core_->limits.key_timeout);
    self->key_timer_.async_wait([self](beast::error_code wait_ec) {
      // The flag is checked as well because a timer that has already expired can no longer be
      // cancelled, and its handler may run just after the key was accepted.
      if (!wait_ec && !self->authenticated_) self->fail();
    });
    self->read();
  });
}

void PageSocket::read() {
  ws_.async_read(read_buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void PageSocket::on_read(beast::error_code ec) {
  if (ec) return fail();
  std::string text = beast::buffers_to_string(read_buffer_.data());
  // Without this the next message would be appended to the one just handled.
  read_buffer_.consume(read_buffer_.size());
  handle(text);
  read();  // after a failure this read fails at once and ends the loop
}

void PageSocket::handle(std::string_view text) {
  auto message = parse_page_message(text);
  if (!authenticated_) {
    // Anything but a key as the first message, unparsable text included, ends the connection.
    auto* key = message ? std::get_if<page_message::Key>(&*message) : nullptr;
    if (!key || !secret_equal(key->key, core_->key)) return fail();
    if (!ticket_->pass()) return fail();
    authenticated_ = true;
    key_timer_.cancel();
    page_ = core_->hub->add_page(weak_from_this());
    // The page listens to nothing and owns no channel yet, so no hub frame can get ahead of this
    // one.
    deliver({std::make_shared<const std::string>(R"({"ready":true})"), false});
    return;
  }
  if (!message) return;  // unknown messages are ignored, so pages may add some later
  PageId page = page_;
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        // A further key message matches no branch and has no effect.
        if constexpr (std::is_same_v<T, page_message::Listen>) core_->hub->listen(page, m.event);
        else if constexpr (std::is_same_v<T, page_message::Unlisten>) core_->hub->unlisten(page, m.event);
        else if constexpr (std::is_same_v<T, page_message::Claim>) core_->hub->claim(page, m.channel);
        else if constexpr (std::is_same_v<T, page_message::Release>) core_->hub->release(page, m.channel);
      },
      *message);
}

void PageSocket::deliver(OutFrame frame) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  // The frame being written has already left the count, so the limit covers waiting frames only.
  if (queued_bytes_ + frame.data->size() > core_->limits.page_queue_bytes) {
    std::cerr << "bridge: a page fell more than " << (core_->limits.page_queue_bytes >> 20)
              << " MiB behind; its socket is closed\n";
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    // `fail` must not be called here: it would enter the hub, whose lock the caller may hold.
    // Closing the stream makes the pending read fail, and that handler then runs `fail`.
    boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { beast::get_lowest_layer(self->ws_).close(); });
    return;
  }
  queued_bytes_ += frame.data->size();
  queue_.push_back(std::move(frame));
  // Set under the lock, so only one write chain exists; the stream allows one async_write at a
  // time.
  if (!writing_) {
    writing_ = true;
    boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { self->write_next(); });
  }
}

void PageSocket::write_next() {
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || closed_) {
      writing_ = false;
      return;
    }
    // async_write does not own the bytes it is given, so this member keeps the frame alive until
    // the handler runs.
    current_ = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= current_.data->size();
  }
  ws_.binary(current_.binary);
  ws_.async_write(boost::asio::buffer(*current_.data), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->current_ = {};
    if (ec) return self->fail();
    self->write_next();
  });
}

void PageSocket::fail() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
  }
  key_timer_.cancel();
  // Called after the mutex is released: the hub takes its own lock before this one when it
  // delivers, and the opposite order here could deadlock. The exchange makes a repeated `fail`, or
  // the destructor, skip the removal.
  if (auto page = page_.exchange(0)) core_->hub->remove_page(page);
  beast::get_lowest_layer(ws_).close();
}

void PageSocket::shut() {
  // Posted so that the timer and stream are touched on the socket's executor, whichever thread
  // calls.
  boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { self->fail(); });
}

}  // namespace zuvo::bridge
