// The browser tools' endpoint for a trivial tool call against a bare handler on the same loopback
// helpers (one thread per connection, no checks, a fixed answer): what the checks, the protocol
// server and the gate add to one round trip.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>

#include "browser_tools/endpoint.hpp"
#include "common/boost.hpp"
#include "runtime/loopback_http.hpp"

namespace {

using namespace zuvo;
using tcp = boost::asio::ip::tcp;

constexpr std::string_view kToken = "6f1c2d3e00004000800000000000abcd";
constexpr std::string_view kAnswer = R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"ok","type":"text"}],"isError":false}})";

class TrivialHost final : public browser_tools::BrowserToolHost {
 public:
  bool agent_browser_token_known(std::string_view token) override { return token == kToken; }
  browser_tools::ToolCallOutcome agent_browser_tool_call(std::string_view, std::string_view,
                                                         const nlohmann::json&) override {
    return {{nlohmann::json{{"text", "ok"}, {"type", "text"}}}, false};
  }
};

// The reference: the same helpers, a thread per connection, no checks, a fixed answer.
class BareServer {
 public:
  BareServer() : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this] {
      while (true) {
        tcp::socket socket(io_);
        boost::system::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec) return;
        std::thread([socket = std::move(socket)]() mutable {
          if (loopback::http_read_request(socket)) loopback::http_respond(socket, "200 OK", kAnswer);
        }).detach();
      }
    });
  }
  ~BareServer() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

std::string request_for(std::uint16_t port) {
  std::string body = R"({"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"name":"browser_console","arguments":{}}})";
  return fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                     "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                     port, kToken, body.size(), body);
}

// One call as an agent makes it: connect, send, read the answer until the server closes.
bool tool_call(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[1024];
  while (ok) {
    auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok && answer.starts_with("HTTP/1.1 200 OK") && answer.ends_with(kAnswer);
}

void BM_BrowserTools_BareHandler(benchmark::State& state) {
  BareServer server;
  auto request = request_for(server.port());
  for (auto _ : state) {
    if (!tool_call(server.port(), request)) state.SkipWithError("a call failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BrowserTools_Endpoint(benchmark::State& state) {
  auto endpoint = browser_tools::BrowserEndpoint::start(std::make_shared<TrivialHost>()).value();
  auto request = request_for(endpoint->port());
  for (auto _ : state) {
    if (!tool_call(endpoint->port(), request)) state.SkipWithError("a call failed");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BrowserTools_BareHandler)->UseRealTime();
BENCHMARK(BM_BrowserTools_Endpoint)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
