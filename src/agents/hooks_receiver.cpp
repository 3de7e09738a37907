#include "agents/hooks_receiver.hpp"

#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "runtime/loopback_reader.hpp"
#include "agents/hooks_receiver_payload.hpp"
#include "runtime/loopback_http.hpp"

namespace zuvo::agents {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using loopback::http_bearer_token;
using loopback::http_header_value;
using loopback::http_host_is_loopback;

constexpr auto kAcceptRetryPause = std::chrono::milliseconds(50);
constexpr auto kGatePatience = std::chrono::milliseconds(1000);
constexpr std::string_view kHookPrefix = "/hook/";

}  // namespace

struct HooksReceiver::Shared {
  std::shared_ptr<terminals::HookSink> sink;
  HookReceiverLimits limits;
  std::uint16_t port = 0;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> stopping{false};
};

namespace {

// A connection and its place at the gate; the place goes first, so the gate never shuts a
// descriptor that has been closed and reused.
struct HookConnection {
  tcp::socket socket;
  loopback::ConnectionGate::Ticket ticket;
};

// Reads, checks and answers one request; the first failed check answers and ends it. The body is
// read only after every header check has passed.
void hook_request_handle(HookConnection& connection, const std::shared_ptr<terminals::HookSink>& sink,
                         const HookReceiverLimits& limits, std::uint16_t port) {
  auto& socket = connection.socket;
  const int fd = socket.native_handle();
  if (!loopback::wait_for_request_head(fd, limits.header_bytes, limits.first_request_timeout)) return;
  if (!loopback::set_io_timeouts(fd, limits.io_timeout, limits.io_timeout)) return;
  auto respond = [&](std::string_view status) { loopback::http_respond(socket, status); };

  loopback::RequestReader reader(fd);
  loopback::RequestReader::HeadError head_error{};
  auto head = reader.read_head(limits.header_bytes, head_error);
  if (!head) {
    if (head_error == loopback::RequestReader::HeadError::TooLarge) respond("431 Request Header Fields Too Large");
    return;
  }
  if (head->empty()) return respond("400 Bad Request");  // a blank first line: no request line at all

  std::string_view request_line = head->front();
  auto words_start = request_line.find_first_not_of(" \t");
  request_line.remove_prefix(std::min(words_start, request_line.size()));
  auto method = request_line.substr(0, request_line.find_first_of(" \t"));
  auto rest = request_line.substr(method.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  auto path = rest.substr(0, rest.find_first_of(" \t"));
  if (method != "POST") return respond("405 Method Not Allowed");
  if (!path.starts_with(kHookPrefix) || !hook_event_name_valid(path.substr(kHookPrefix.size()))) {
    return respond("404 Not Found");
  }
  std::string event(path.substr(kHookPrefix.size()));

  auto host = http_header_value(*head, "host");
  if (!host || !http_host_is_loopback(port, std::move(*host))) return respond("403 Forbidden");
  if (http_header_value(*head, "origin")) return respond("403 Forbidden");

  auto authorization = http_header_value(*head, "authorization");
  auto token = authorization ? http_bearer_token(std::move(*authorization)) : std::nullopt;
  if (!token || token->empty() || !sink->hook_token_valid(*token)) return respond("401 Unauthorized");
  if (!connection.ticket.pass()) return;  // closed for room meanwhile

  if (http_header_value(*head, "transfer-encoding")) return respond("411 Length Required");
  auto length_text = http_header_value(*head, "content-length");
  auto length = length_text ? loopback::http_content_length(*length_text) : std::nullopt;
  if (!length) return respond("411 Length Required");
  if (*length > limits.body_max_bytes) return respond("413 Content Too Large");

  std::optional<std::string> body;
  if (*length > limits.body_kept_bytes) {
    if (reader.discard(*length) < *length) return;
  } else {
    body = reader.read_body(*length);
    if (!body) return;
  }

  sink->terminal_apply_hook(*token, hook_payload_read(std::move(event), body));
  respond("200 OK");
}

}  // namespace

HooksReceiver::HooksReceiver(std::shared_ptr<Shared> shared, std::uint16_t port)
    : shared_(std::move(shared)),
      port_(port),
      gate_({shared_->limits.max_connections, shared_->limits.max_waiting, shared_->limits.max_waiting}),
      workers_("zuvo-hook", shared_->limits.worker_idle_life) {}

std::expected<std::shared_ptr<HooksReceiver>, std::string> HooksReceiver::start(
    std::shared_ptr<terminals::HookSink> sink, HookReceiverLimits limits) {
  auto shared = std::make_shared<Shared>();
  shared->sink = std::move(sink);
  shared->limits = limits;
  auto port = loopback::listen_on_loopback(shared->acceptor);
  if (!port) return std::unexpected(port.error());
  shared->port = *port;

  std::shared_ptr<HooksReceiver> receiver(new HooksReceiver(shared, *port));
  try {
    receiver->accept_thread_ = std::thread([raw = receiver.get()] { raw->accept_loop(); });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return receiver;
}

HooksReceiver::~HooksReceiver() {
  shared_->stopping = true;
  // Wakes the blocked accept; closing the socket alone would not.
  ::shutdown(shared_->acceptor.native_handle(), SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  boost::system::error_code ignored;
  shared_->acceptor.close(ignored);
}

void HooksReceiver::accept_loop() {
  ::pthread_setname_np(::pthread_self(), "zuvo-hooks");
  while (!shared_->stopping) {
    tcp::socket socket(shared_->io);
    boost::system::error_code ec;
    shared_->acceptor.accept(socket, ec);
    if (ec) {
      if (!shared_->stopping) std::this_thread::sleep_for(kAcceptRetryPause);
      continue;
    }
    // Shutting the socket down wakes its thread at once, wherever it waits.
    auto ticket = gate_.enter([fd = socket.native_handle()] { ::shutdown(fd, SHUT_RDWR); }, kGatePatience);
    if (!ticket) continue;  // every place held by callers with a token: closed without an answer
    // Without a thread the job is dropped, and with it the connection (closed without an answer).
    // `shared` is captured before the connection so it is destroyed after it, whether the job runs
    // or is dropped unrun: the connection's socket needs the io context that `shared` holds.
    workers_.run([shared = shared_, connection = HookConnection{std::move(socket), std::move(*ticket)}]() mutable {
      hook_request_handle(connection, shared->sink, shared->limits, shared->port);
    });
  }
}

}  // namespace zuvo::agents
