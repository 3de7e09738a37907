#include "bridge/http_connection.hpp"

#include <fmt/format.h>

#include <limits>

#include "bridge/asset_responder.hpp"
#include "bridge/page_socket.hpp"
#include "bridge/percent_decode.hpp"
#include "bridge/request_guard.hpp"
#include "bridge/wire.hpp"
#include "common/json_depth.hpp"
#include "common/json_request.hpp"

namespace zuvo::bridge {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kIpcPrefix = "/ipc/";
// The reads of a body fill at most the buffer's free room, which starts at 512 bytes: a body of
// megabytes took thousands of reads. Beast reads at most 64 KiB at a time.
constexpr std::size_t kBodyReadRoom = 64 * 1024;

std::optional<std::string_view> field(const http::request_header<>& header, std::string_view name) {
  auto it = header.find(beast::string_view(name.data(), name.size()));
  if (it == header.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

std::string refusal_text(std::string text) { return json_text(nlohmann::json(std::move(text))); }

}  // namespace

HttpConnection::HttpConnection(std::shared_ptr<const BridgeCore> core, boost::asio::ip::tcp::socket socket)
    : core_(std::move(core)), stream_(std::move(socket)), executor_(stream_.get_executor()) {
  beast::error_code ignored;
  // Answers are written whole from other threads; a full socket buffer must hand the rest to an
  // asynchronous write rather than block that thread.
  stream_.socket().non_blocking(true, ignored);
}

loopback::ConnectionGate::Close HttpConnection::closer() {
  // Only posts: the gate calls this with its lock held, where the connection must not end.
  return [executor = executor_, weak = weak_from_this()] {
    boost::asio::post(executor, [weak] {
      if (auto self = weak.lock()) self->shut();
    });
  };
}

void HttpConnection::start(loopback::ConnectionGate::Ticket ticket) {
  ticket_.emplace(std::move(ticket));
  core_->track(shared_from_this());
  boost::asio::dispatch(executor_, [self = shared_from_this()] { self->read_header(); });
}

void HttpConnection::shut() {
  {
    std::lock_guard lock(answer_mutex_);
    shut_ = true;
  }
  boost::asio::post(executor_, [self = shared_from_this()] {
    if (self->upgraded_) return;  // the PageSocket closes itself
    beast::error_code ignored;
    self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    self->stream_.close();
  });
}

void HttpConnection::read_header() {
  parser_.emplace();
  parser_->header_limit(core_->limits.header_bytes);
  // The size is judged after the checks, against the limit of the command the header names.
  // (Boost 1.74 compares the length against an empty limit as exceeded, so no boost::none here.)
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(keyed_ ? core_->limits.idle_timeout : core_->limits.first_request_timeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
}

void HttpConnection::on_header(beast::error_code ec) {
  if (ec == http::error::header_limit) {
    return answer(413, refusal_text(fmt::format("the request's header is larger than {} bytes", core_->limits.header_bytes)),
                  kJson, false);
  }
  if (ec) return stream_.close();
  const auto& request = parser_->get();
  keep_alive_ = request.keep_alive();
  version_ = request.version();
  std::string_view target(request.target().data(), request.target().size());
  bool preflight = request.method() == http::verb::options;

  if (target.starts_with(kIpcPrefix) && target != "/ipc/ws") {
    auto command = percent_decode(target.substr(kIpcPrefix.size()));
    std::string name = command ? *command : std::string(target.substr(kIpcPrefix.size()));
    CommandRequestView view{name, field(request, "Host"), field(request, "Origin"), field(request, "X-Zuvo-Key"),
                            preflight};
    if (auto refusal = check_command_request(view, core_->port, core_->key)) {
      return answer(refusal->status, std::move(refusal->body), kJson, false);
    }
    if (!keyed_) {
      if (!ticket_->pass()) return stream_.close();  // closed for room a moment ago
      keyed_ = true;
    }
    stream_.expires_after(core_->limits.idle_timeout);  // for the body, however large
    if (request.method() != http::verb::post) return answer(405, refusal_text("commands are sent with POST"), kJson, false);
    if (!command) return answer(400, refusal_text("the command name is not valid"), kJson, false);
    std::uint64_t limit = name == "chat_file_put" ? core_->limits.raw_body_bytes : core_->limits.json_body_bytes;
    auto length = parser_->content_length();
    if (length && *length > limit) {
      return answer(413, refusal_text(fmt::format("the request body is larger than {} bytes", limit)), kJson, false);
    }
    parser_->body_limit(limit);
    return read_body(std::move(name));
  }

  auto host = field(request, "Host");
  if (!host || !host_is_ours(*host, core_->port)) {
    return answer(403, refusal_text("the Host header does not name this server"), kJson, false);
  }
  if (preflight) return answer(403, refusal_text("cross-origin requests are refused"), kJson, false);
  if (target == "/ipc/ws") {
    auto origin = field(request, "Origin");
    if (!origin || !origin_is_ours(*origin, core_->port)) {
      return answer(403, refusal_text(not_available_text("the page socket")), kJson, false);
    }
    if (!beast::websocket::is_upgrade(request)) {
      return answer(400, refusal_text("/ipc/ws takes a WebSocket upgrade"), kJson, false);
    }
    return upgrade();
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return answer(405, refusal_text("only GET reaches the pages"), kJson, false);
  }
  parser_->body_limit(0);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->stream_.close();
    self->serve_asset();
  });
}

void HttpConnection::read_body(std::string command) {
  // A body that came with its header is parsed from the buffer here: a read that needs no I/O
  // completes through a post, which wakes another io thread and moves the command to it.
  beast::error_code ec;
  while (!parser_->is_done() && buffer_.size() > 0) {
    auto used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec || used == 0) break;
  }
  if (ec == http::error::body_limit) return answer(413, refusal_text("the request body is too large"), kJson, false);
  if (ec && ec != http::error::need_more) return stream_.close();
  if (parser_->is_done()) return run_command(command);
  buffer_.reserve(kBodyReadRoom);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this(), command = std::move(command)](beast::error_code ec, std::size_t) {
                     if (ec == http::error::body_limit) {
                       return self->answer(413, refusal_text("the request body is too large"), kJson, false);
                     }
                     if (ec) return self->stream_.close();
                     self->run_command(command);
                   });
}

void HttpConnection::run_command(const std::string& command) {
  auto request = parser_->release();
  commands::Invocation invocation;
  invocation.name = command;
  for (const auto& header : request) {
    // The key stays here: nothing downstream needs it, nothing downstream may log it.
    if (beast::iequals(header.name_string(), "X-Zuvo-Key")) continue;
    invocation.headers.emplace_back(std::string(header.name_string()), std::string(header.value()));
  }
  if (command == "chat_file_put") {
    invocation.raw_body = std::move(request.body());
  } else if (!request.body().empty()) {
    auto args = json_parse_request(request.body());
    if (!args) {
      switch (args.error().reason) {
        case JsonRequestRefusal::Reason::TooDeep:
          return answer(400, json_text(json_too_deep("the request body").to_json()), kJson, keep_alive_);
        case JsonRequestRefusal::Reason::Syntax:
          return answer(400, refusal_text("the request body is not JSON"), kJson, keep_alive_);
        case JsonRequestRefusal::Reason::DuplicateKey:
          // Refused as the command's own argument errors are, before it runs.
          const auto& key = args.error().key;
          return answer_reply(commands::Reply::plain_failure(
              commands::invalid_args_text(command, key, "duplicate field `" + key + "`")));
      }
    }
    invocation.args = std::move(*args);
  }

  // The command may take long; the connection waits for it without a deadline.
  stream_.expires_never();
  auto respond = [self = shared_from_this()](commands::Reply reply) { self->answer_reply(reply); };
  if (is_framework_command(command)) return core_->framework->invoke(invocation, std::move(respond));
  if (!core_->dispatcher->invoke(std::move(invocation), respond, core_->inline_slots.get())) {
    respond(commands::Reply::plain_failure(commands::not_found_text(command)));
  }
}

void HttpConnection::upgrade() {
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->stream_.close();
    self->upgraded_ = true;
    auto socket = std::make_shared<PageSocket>(self->core_, std::move(self->stream_));
    auto ticket = std::move(*self->ticket_);
    self->ticket_.reset();
    socket->accept(self->parser_->release(), std::move(ticket));
  });
}

void HttpConnection::serve_asset() {
  const auto& request = parser_->get();
  auto accept = field(request, "Accept-Encoding");
  AssetRequest asset_request{std::string_view(request.target().data(), request.target().size()),
                             accept && accepts_brotli(*accept), field(request, "If-None-Match").value_or(""),
                             core_->origin};
  auto reply = bridge::serve_asset(core_->assets.get(), asset_request);
  Response response{static_cast<http::status>(reply.status), version_};
  for (auto& [name, value] : reply.headers) response.set(name, value);
  bool head = request.method() == http::verb::head;
  response.body() = std::move(reply.body);
  response.keep_alive(keep_alive_);
  response.prepare_payload();
  if (head) response.body().clear();
  send(std::move(response));
}

void HttpConnection::answer_reply(const commands::Reply& reply) {
  auto response = make_response(reply.ok ? 200 : 400, json_text(reply.value), kJson, keep_alive_);
  beast::error_code ec;
  {
    std::lock_guard lock(answer_mutex_);
    if (shut_) return;
    response_.emplace(std::move(response));
    serializer_.emplace(*response_);
    http::write(stream_.socket(), *serializer_, ec);
  }
  // A command that ran on this connection's own strand goes on to the next request at once; a post
  // from there would wake another io thread for it.
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
  if (const auto* strand = executor_.target<Strand>(); strand && strand->running_in_this_thread()) {
    return after_answer(ec);
  }
  core_->post_if_open(executor_, [self = shared_from_this(), ec] { self->after_answer(ec); });
}

void HttpConnection::after_answer(beast::error_code ec) {
  if (ec == boost::asio::error::would_block) {
    // The socket's buffer is full: the rest goes out as the client reads.
    stream_.expires_after(core_->limits.idle_timeout);
    return http::async_write(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->after_answer(ec); });
  }
  serializer_.reset();
  response_.reset();
  if (ec) return stream_.close();
  if (!keep_alive_) return linger();
  read_header();
}

HttpConnection::Response HttpConnection::make_response(int status, std::string body, std::string_view content_type,
                                                       bool keep_alive) const {
  Response response{static_cast<http::status>(status), version_};
  response.set(http::field::content_type, beast::string_view(content_type.data(), content_type.size()));
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  response.keep_alive(keep_alive);
  response.prepare_payload();
  return response;
}

void HttpConnection::answer(int status, std::string body, std::string_view content_type, bool keep_alive) {
  // A refused request may leave its body unread; the connection then ends with the answer.
  keep_alive_ = keep_alive;
  send(make_response(status, std::move(body), content_type, keep_alive));
}

void HttpConnection::send(Response response) {
  response_.emplace(std::move(response));
  stream_.expires_after(core_->limits.idle_timeout);
  http::async_write(stream_, *response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->response_.reset();
    if (ec) return self->stream_.close();
    if (!self->keep_alive_) return self->linger();
    self->read_header();
  });
}

void HttpConnection::linger() {
  // Closing with unread input would reset the connection and could destroy the answer before the
  // client reads it; so the rest of what it sends is read and dropped for a short while.
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(std::chrono::seconds(2));
  drain_.resize(64 * 1024);
  stream_.async_read_some(boost::asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->stream_.close();
    self->linger_more();
  });
}

void HttpConnection::linger_more() {
  stream_.async_read_some(boost::asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->stream_.close();
    self->linger_more();
  });
}

}  // namespace zuvo::bridge
