#include "browser_tools/endpoint.hpp"

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "browser_tools/mcp_protocol.hpp"
#include "common/json_depth.hpp"
#include "platform/named_thread.hpp"
#include "runtime/loopback_http.hpp"
#include "runtime/loopback_reader.hpp"

namespace zuvo::browser_tools {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr auto kAcceptRetryPause = std::chrono::milliseconds(50);
constexpr auto kShutdownWait = std::chrono::seconds(2);
constexpr std::string_view kParseErrorBody = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

}  // namespace

struct BrowserEndpoint::Shared {
  std::shared_ptr<BrowserToolHost> host;
  BrowserEndpointLimits limits;
  std::uint16_t port = 0;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> stopping{false};
  // Connection threads still running, so the endpoint's end can wait for them a little.
  std::mutex running_mutex;
  std::condition_variable running_changed;
  std::size_t running = 0;
};

namespace {

struct Connection {
  tcp::socket socket;
  loopback::ConnectionGate::Ticket ticket;
};

// The request line's method and path: split at single spaces, the path is the target up to "?".
std::pair<std::string_view, std::string_view> method_and_path(std::string_view request_line) {
  auto space = request_line.find(' ');
  auto method = request_line.substr(0, space);
  if (space == std::string_view::npos) return {method, {}};
  auto rest = request_line.substr(space + 1);
  auto target = rest.substr(0, rest.find(' '));
  return {method, target.substr(0, target.find('?'))};
}

// Reads, checks and answers one request; the first failed check answers and ends it.
void serve(Connection& connection, BrowserEndpoint::Shared& shared) {
  auto& socket = connection.socket;
  const auto& limits = shared.limits;
  const int fd = socket.native_handle();
  if (!loopback::wait_for_request_head(fd, limits.header_bytes, limits.head_deadline)) return;
  if (!loopback::set_io_timeouts(fd, limits.read_timeout, limits.write_timeout)) return;
  auto respond = [&](std::string_view status, std::optional<std::string_view> body = std::nullopt) {
    loopback::http_respond(socket, status, body);
  };

  loopback::RequestReader reader(fd);
  loopback::RequestReader::HeadError head_error{};
  auto head = reader.read_head(limits.header_bytes, head_error);
  if (!head) {
    if (head_error == loopback::RequestReader::HeadError::TooLarge) respond("431 Request Header Fields Too Large");
    return;
  }
  auto [method, path] = method_and_path(head->empty() ? std::string_view() : std::string_view(head->front()));
  if (path != "/mcp") return respond("404 Not Found");
  auto host = loopback::http_header_value(*head, "host");
  if (!host || !loopback::http_host_is_loopback(shared.port, std::move(*host))) return respond("403 Forbidden");
  if (loopback::http_header_value(*head, "origin")) return respond("403 Forbidden");
  auto authorization = loopback::http_header_value(*head, "authorization");
  auto token = authorization ? loopback::http_bearer_token(std::move(*authorization)) : std::nullopt;
  if (!token || token->empty() || !shared.host->agent_browser_token_known(*token)) return respond("401 Unauthorized");
  if (!connection.ticket.pass()) return;  // closed to make room meanwhile
  if (method != "POST") return respond("405 Method Not Allowed");
  if (loopback::http_header_value(*head, "transfer-encoding")) return respond("411 Length Required");
  auto length_text = loopback::http_header_value(*head, "content-length");
  auto length = length_text ? loopback::http_content_length(*length_text) : std::nullopt;
  if (!length) return respond("411 Length Required");
  if (*length > limits.body_bytes) return respond("413 Content Too Large");
  auto body = reader.read_body(*length);
  if (!body) return;

  // Too deep a nesting is refused like text that is not JSON: the protocol walks batches level by level.
  auto message = json_parse_bounded(*body);
  if (!message) return respond("400 Bad Request", kParseErrorBody);
  auto answer = browser_mcp_handle(*token, *message, *shared.host);
  if (!answer) return respond("202 Accepted");
  respond("200 OK", answer->dump());
}

}  // namespace

BrowserEndpoint::BrowserEndpoint(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)),
      gate_({shared_->limits.max_connections, shared_->limits.max_connections, shared_->limits.max_connections}) {}

std::expected<std::unique_ptr<BrowserEndpoint>, std::string> BrowserEndpoint::start(
    std::shared_ptr<BrowserToolHost> host, BrowserEndpointLimits limits) {
  auto shared = std::make_shared<Shared>();
  shared->host = std::move(host);
  shared->limits = limits;
  auto port = loopback::listen_on_loopback(shared->acceptor);
  if (!port) return std::unexpected(port.error());
  shared->port = *port;

  std::unique_ptr<BrowserEndpoint> server(new BrowserEndpoint(shared));
  try {
    server->accept_thread_ = std::thread([raw = server.get()] { raw->accept_loop(); });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return server;
}

BrowserEndpoint::~BrowserEndpoint() {
  shared_->stopping = true;
  // Wakes the blocked accept; closing the socket alone would not.
  ::shutdown(shared_->acceptor.native_handle(), SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  boost::system::error_code ignored;
  shared_->acceptor.close(ignored);
  // A connection still in a tool call keeps what it uses alive through its share of `shared_`.
  std::unique_lock lock(shared_->running_mutex);
  shared_->running_changed.wait_for(lock, kShutdownWait, [&] { return shared_->running == 0; });
}

std::uint16_t BrowserEndpoint::port() const { return shared_->port; }

void BrowserEndpoint::accept_loop() {
  platform::name_this_thread("zuvo-browsermcp");
  while (!shared_->stopping) {
    tcp::socket socket(shared_->io);
    boost::system::error_code ec;
    shared_->acceptor.accept(socket, ec);
    if (ec) {
      if (!shared_->stopping) std::this_thread::sleep_for(kAcceptRetryPause);
      continue;
    }
    // Shutting the socket down wakes its thread at once, wherever it waits. Every place held by
    // agents' requests: the new connection is closed without an answer.
    auto ticket = gate_.enter([fd = socket.native_handle()] { ::shutdown(fd, SHUT_RDWR); });
    if (!ticket) continue;
    {
      std::lock_guard lock(shared_->running_mutex);
      ++shared_->running;
    }
    // `shared` is captured before the connection so it outlives it: the socket needs its io context.
    auto started = platform::start_named_thread(
        "zuvo-browsecall",
        [shared = shared_, connection = std::make_shared<Connection>(std::move(socket), std::move(*ticket))]() mutable {
          serve(*connection, *shared);
          connection.reset();
          {
            std::lock_guard lock(shared->running_mutex);
            --shared->running;
          }
          shared->running_changed.notify_all();
        });
    if (!started) {
      std::lock_guard lock(shared_->running_mutex);
      --shared_->running;
    }
  }
}

}  // namespace zuvo::browser_tools
