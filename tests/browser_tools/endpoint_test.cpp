// The browser tools' endpoint over raw loopback sockets: the checks in their order with their
// statuses, the answers' shape, the connection cap, and clients too slow to hold a place.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "browser_tools/endpoint.hpp"
#include "support/loopback_client.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;
using testing::loopback_connect;
using testing::loopback_read_all;
using testing::loopback_round_trip;
using testing::loopback_send;
using testing::status_line;

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// A host whose tool calls can be held until the test lets them go.
class FakeHost final : public BrowserToolHost {
 public:
  bool agent_browser_token_known(std::string_view token) override { return token == kToken; }
  ToolCallOutcome agent_browser_tool_call(std::string_view, std::string_view tool, const nlohmann::json&) override {
    std::unique_lock lock(mutex_);
    ++running_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold_; });
    --running_;
    return {{nlohmann::json{{"text", std::string(tool)}, {"type", "text"}}}, false};
  }
  void hold(bool on) {
    std::lock_guard lock(mutex_);
    hold_ = on;
    changed_.notify_all();
  }
  bool wait_running(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return running_ == count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  int running_ = 0;
};

struct Endpoint {
  explicit Endpoint(BrowserEndpointLimits limits = {}) : server(BrowserEndpoint::start(host, limits).value()) {}
  ~Endpoint() { host->hold(false); }
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::unique_ptr<BrowserEndpoint> server;
  std::uint16_t port = server->port();
  std::string host_header() const { return fmt::format("127.0.0.1:{}", port); }
};

std::string call_body(int id = 1) {
  return fmt::format(R"({{"id":{},"method":"tools/call","params":{{"name":"browser_console"}}}})", id);
}

TEST(BrowserEndpoint, ChecksEachRequestInOrderWithItsStatus) {
  Endpoint e;
  const auto host = "Host: " + e.host_header() + "\r\n";
  const auto auth = fmt::format("Authorization: Bearer {}\r\n", kToken);
  const auto good = host + auth;
  const std::string ping = R"({"id":1,"method":"ping"})";
  const auto length = [](std::string_view body) { return fmt::format("Content-Length: {}\r\n", body.size()); };
  const auto request = [](std::string_view line, std::string_view headers, std::string_view body = {}) {
    return fmt::format("{}\r\n{}\r\n{}", line, headers, body);
  };
  struct Case {
    std::string what;
    std::string request;
    std::string status;
  };
  const Case cases[] = {
      {"served", request("POST /mcp HTTP/1.1", good + length(ping), ping), "HTTP/1.1 200 OK"},
      {"query after the path", request("POST /mcp?x=1 HTTP/1.1", good + length(ping), ping), "HTTP/1.1 200 OK"},
      {"trailing slash", request("POST /mcp/ HTTP/1.1", good + length(ping), ping), "HTTP/1.1 404 Not Found"},
      {"path case", request("POST /MCP HTTP/1.1", good + length(ping), ping), "HTTP/1.1 404 Not Found"},
      {"other path, no headers", request("GET /other HTTP/1.1", ""), "HTTP/1.1 404 Not Found"},
      {"two spaces: empty target", request("POST  /mcp HTTP/1.1", good + length(ping), ping), "HTTP/1.1 404 Not Found"},
      {"no Host", request("POST /mcp HTTP/1.1", auth + length(ping), ping), "HTTP/1.1 403 Forbidden"},
      {"Host name in capitals", request("POST /mcp HTTP/1.1", fmt::format("Host: LOCALHOST:{}\r\n", e.port) + auth),
       "HTTP/1.1 403 Forbidden"},
      {"Host without port", request("POST /mcp HTTP/1.1", "Host: 127.0.0.1\r\n" + auth), "HTTP/1.1 403 Forbidden"},
      {"Host with another port", request("POST /mcp HTTP/1.1", fmt::format("Host: 127.0.0.1:{}\r\n", e.port + 1) + auth),
       "HTTP/1.1 403 Forbidden"},
      {"IPv6 loopback", request("POST /mcp HTTP/1.1", fmt::format("Host: [::1]:{}\r\n", e.port) + auth),
       "HTTP/1.1 403 Forbidden"},
      {"localhost is loopback", request("POST /mcp HTTP/1.1", fmt::format("Host: localhost:{}\r\n", e.port) + auth +
                                                                 length(ping), ping),
       "HTTP/1.1 200 OK"},
      {"any Origin", request("POST /mcp HTTP/1.1", good + "Origin: http://127.0.0.1\r\n" + length(ping), ping),
       "HTTP/1.1 403 Forbidden"},
      {"GET without token", request("GET /mcp HTTP/1.1", host), "HTTP/1.1 401 Unauthorized"},
      {"GET with token", request("GET /mcp HTTP/1.1", good), "HTTP/1.1 405 Method Not Allowed"},
      {"method case", request("post /mcp HTTP/1.1", good + length(ping), ping), "HTTP/1.1 405 Method Not Allowed"},
      {"header name in capitals", request("POST /mcp HTTP/1.1", host + fmt::format("AUTHORIZATION: Bearer {}\r\n", kToken) +
                                                                   length(ping), ping),
       "HTTP/1.1 200 OK"},
      {"lower-case bearer", request("POST /mcp HTTP/1.1", host + fmt::format("Authorization: bearer {}\r\n", kToken)),
       "HTTP/1.1 401 Unauthorized"},
      {"Bearer alone", request("POST /mcp HTTP/1.1", host + "Authorization: Bearer\r\n"), "HTTP/1.1 401 Unauthorized"},
      {"Bearer and blanks", request("POST /mcp HTTP/1.1", host + "Authorization: Bearer   \r\n"), "HTTP/1.1 401 Unauthorized"},
      {"unknown token", request("POST /mcp HTTP/1.1", host + "Authorization: Bearer 0123456789abcdef0123456789abcdee\r\n"),
       "HTTP/1.1 401 Unauthorized"},
      {"Transfer-Encoding with a length", request("POST /mcp HTTP/1.1", good + "Transfer-Encoding: chunked\r\n" + length(ping), ping),
       "HTTP/1.1 411 Length Required"},
      {"no Content-Length", request("POST /mcp HTTP/1.1", good), "HTTP/1.1 411 Length Required"},
      {"negative length", request("POST /mcp HTTP/1.1", good + "Content-Length: -1\r\n"), "HTTP/1.1 411 Length Required"},
      {"letters after the length", request("POST /mcp HTTP/1.1", good + "Content-Length: 5x\r\n"), "HTTP/1.1 411 Length Required"},
      {"empty length", request("POST /mcp HTTP/1.1", good + "Content-Length:\r\n"), "HTTP/1.1 411 Length Required"},
      {"length beyond 64 bits", request("POST /mcp HTTP/1.1", good + "Content-Length: 18446744073709551616\r\n"),
       "HTTP/1.1 411 Length Required"},
      {"plus sign", request("POST /mcp HTTP/1.1", good + fmt::format("Content-Length: +{}\r\n", ping.size()), ping),
       "HTTP/1.1 200 OK"},
      {"one byte over the body cap", request("POST /mcp HTTP/1.1", good + "Content-Length: 1048577\r\n"),
       "HTTP/1.1 413 Content Too Large"},
      {"empty body", request("POST /mcp HTTP/1.1", good + "Content-Length: 0\r\n"), "HTTP/1.1 400 Bad Request"},
      {"not JSON", request("POST /mcp HTTP/1.1", good + "Content-Length: 3\r\n", "{x}"), "HTTP/1.1 400 Bad Request"},
      {"nested deeper than the limit", request("POST /mcp HTTP/1.1", good + "Content-Length: 1200\r\n",
                                               std::string(600, '[') + std::string(600, ']')),
       "HTTP/1.1 400 Bad Request"},
      {"notification", request("POST /mcp HTTP/1.1", good + "Content-Length: 40\r\n",
                               R"({"method":"notifications/initialized"}  )"),
       "HTTP/1.1 202 Accepted"},
      {"head closed early", "POST /mcp HTTP/1.1\r\nHost: x", "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(status_line(loopback_round_trip(e.port, c.request)), c.status);
  }
}

TEST(BrowserEndpoint, AnswersHaveTheirExactShape) {
  Endpoint e;
  const auto head = fmt::format("POST /mcp HTTP/1.1\r\nHost: {}\r\nAuthorization: Bearer {}\r\n", e.host_header(), kToken);
  const std::string ping = R"({"id":"x","method":"ping"})";
  // A second request on the same connection is never read as one.
  auto answer = loopback_round_trip(e.port, fmt::format("{}Content-Length: {}\r\n\r\n{}{}Content-Length: {}\r\n\r\n{}",
                                                        head, ping.size(), ping, head, ping.size(), ping));
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 38\r\nCache-Control: no-store\r\n"
            "Connection: close\r\n\r\n{\"id\":\"x\",\"jsonrpc\":\"2.0\",\"result\":{}}");
  EXPECT_EQ(loopback_round_trip(e.port, head + "Content-Length: 26\r\n\r\n{\"method\":\"notifications\"}"),
            "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  auto refused = loopback_round_trip(e.port, head + "Content-Length: 0\r\n\r\n");
  EXPECT_TRUE(refused.ends_with(
      "\r\n\r\n{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}"))
      << refused;
  EXPECT_EQ(loopback_round_trip(e.port, "GET /x HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(BrowserEndpoint, HeadOfExactlyTheCapIsRead) {
  Endpoint e;
  auto head_of = [&](std::size_t total) {
    auto start = fmt::format("POST /mcp HTTP/1.1\r\nHost: {}\r\nAuthorization: Bearer {}\r\nContent-Length: 24\r\nX-Pad: ",
                             e.host_header(), kToken);
    return start + std::string(total - start.size() - 4, 'p') + "\r\n\r\n";
  };
  const std::string ping = R"({"id":1,"method":"ping"})";
  EXPECT_EQ(status_line(loopback_round_trip(e.port, head_of(16384) + ping)), "HTTP/1.1 200 OK");
  EXPECT_EQ(status_line(loopback_round_trip(e.port, head_of(16385) + ping)), "HTTP/1.1 431 Request Header Fields Too Large");
}

TEST(BrowserEndpoint, SilentAndTricklingClientsAreDroppedAtTheDeadline) {
  BrowserEndpointLimits limits;
  limits.head_deadline = 600ms;
  limits.read_timeout = 600ms;
  Endpoint e(limits);
  // Nothing at all; a head that passes every check and then no body; a head that trickles in
  // faster than any single read time-out but never ends.
  auto silent = loopback_connect(e.port);
  auto no_body = loopback_connect(e.port);
  loopback_send(no_body.get(), fmt::format("POST /mcp HTTP/1.1\r\nHost: {}\r\nAuthorization: Bearer {}\r\n"
                                           "Content-Length: 10\r\n\r\n",
                                           e.host_header(), kToken));
  auto trickle = loopback_connect(e.port);
  std::atomic<bool> closed{false};
  std::jthread trickling([&] {
    for (int i = 0; i < 40 && !closed; ++i) {
      loopback_send(trickle.get(), "X");
      std::this_thread::sleep_for(100ms);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(loopback_read_all(silent.get()), "");
  EXPECT_EQ(loopback_read_all(no_body.get()), "");
  EXPECT_EQ(loopback_read_all(trickle.get()), "") << "closed unanswered";
  closed = true;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the trickle did not hold its place past the deadline";
}

TEST(BrowserEndpoint, ThirtyThreeCallsAtOnce) {
  Endpoint e;
  e.host->hold(true);
  const auto body = call_body();
  const auto request = fmt::format("POST /mcp HTTP/1.1\r\nHost: {}\r\nAuthorization: Bearer {}\r\nContent-Length: {}\r\n\r\n{}",
                                   e.host_header(), kToken, body.size(), body);
  std::vector<platform::UniqueFd> held;
  for (int i = 0; i < 32; ++i) {
    held.push_back(loopback_connect(e.port));
    loopback_send(held.back().get(), request);
  }
  ASSERT_TRUE(e.host->wait_running(32));
  // Every place is held by a call in progress: the 33rd is closed without an answer.
  EXPECT_EQ(loopback_round_trip(e.port, request), "");
  e.host->hold(false);
  for (auto& fd : held) EXPECT_EQ(status_line(loopback_read_all(fd.get())), "HTTP/1.1 200 OK");
  held.clear();
  // Once the calls have ended and their clients closed, their places are free again.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (e.server->open_connections() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(status_line(loopback_round_trip(e.port, request)), "HTTP/1.1 200 OK") << "served again";
}

TEST(BrowserEndpoint, AgentsGetInPastThirtyTwoTricklingClients) {
  BrowserEndpointLimits limits;
  limits.head_deadline = 2s;
  Endpoint e(limits);
  std::vector<platform::UniqueFd> trickling;
  for (int i = 0; i < 32; ++i) {
    trickling.push_back(loopback_connect(e.port));
    loopback_send(trickling.back().get(), "POST /mcp HTTP/1.1\r\nX-Slow: ");
  }
  const std::string ping = R"({"id":1,"method":"ping"})";
  auto answer = loopback_round_trip(e.port, fmt::format("POST /mcp HTTP/1.1\r\nHost: {}\r\nAuthorization: Bearer {}\r\n"
                                                        "Content-Length: {}\r\n\r\n{}",
                                                        e.host_header(), kToken, ping.size(), ping));
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace zuvo::browser_tools
