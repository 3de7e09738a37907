/*
 * Tests the small HTTP layer of the loopback receivers with real sockets on 127.0.0.1. In the
 * first two tests a server thread reads one request, checks its Host and answers, while the test's
 * own thread plays the client and then compares both the bytes received and the server's account
 * of what happened. The others call the header, Host and bearer rules directly, wait for a request
 * head without consuming it, and time the drain that follows an answer. Time limits are part of
 * what is tested, so the pauses of the clients are chosen against the deadlines.
 */
#include "runtime/loopback_http.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace zuvo::loopback {
namespace {

namespace asio = boost::asio;

// One loopback server that serves a single connection the way the program's receivers do: read,
// check the Host, answer.
class OneShotServer {
 public:
  // Port 0 lets the system pick a free port, which is then read back from the acceptor. The
  // acceptor already listens when the constructor returns, so a client may connect before the
  // thread reaches accept.
  explicit OneShotServer(HttpLimits limits)
      : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
        port_(acceptor_.local_endpoint().port()) {
    // Started in the body, once all the members it uses exist. The thread blocks in accept until a
    // client comes, so each server made needs one connection, or its end would wait without limit.
    outcome_ = std::async(std::launch::async, [this, limits] {
      tcp::socket socket(io_);
      acceptor_.accept(socket);
      auto request = http_read_request(socket, limits);
      if (!request) {
        // An error without a status means that the connection is closed with no answer, as after a
        // deadline or a body cut short.
        if (request.error().status) http_respond(socket, *request.error().status);
        return std::string("refused ") + std::string(request.error().status.value_or("(closed)"));
      }
      auto host = http_header_value(request->head_lines, "host");
      // A missing Host is refused in the same way as a foreign one.
      if (!host || !http_host_is_loopback(port_, std::move(*host))) {
        http_respond(socket, "403 Forbidden");
        return std::string("bad host");
      }
      http_respond(socket, "200 OK", R"({"echo":")" + request->body + R"("})");
      return request->method + " " + request->target;
    });
  }
  std::uint16_t port() const { return port_; }
  // Waits for the server's thread to finish. May be called once, since get() empties the future.
  std::string outcome() { return outcome_.get(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_;
  // Last on purpose: members are destroyed in reverse order, and a future from std::async waits
  // for its task, so the thread is done before the acceptor and the io_context go.
  std::future<std::string> outcome_;
};

// Sends `raw` (pausing where `pause_after` says) and returns all the server answered.
std::string exchange(std::uint16_t port, const std::string& raw, std::size_t pause_after = std::string::npos,
                     std::chrono::milliseconds pause = {}) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  boost::system::error_code ec;
  // With the default `pause_after` this substr is the whole request. Errors go to `ec` and do not
  // throw, because the server may refuse and close while the client is still writing.
  asio::write(socket, asio::buffer(raw.substr(0, pause_after)), ec);
  if (pause_after != std::string::npos) {
    std::this_thread::sleep_for(pause);
    asio::write(socket, asio::buffer(raw.substr(pause_after)), ec);
  }
  // Tells the server that no more will come. "cut short" rests on this: 2 of the 10 announced body
  // bytes arrive, then the end.
  socket.shutdown(tcp::socket::shutdown_send, ec);
  std::string answer;
  char buffer[4096];
  while (true) {
    auto got = socket.read_some(asio::buffer(buffer), ec);
    // The end of the stream and a reset both stop the loop, and what arrived before is kept.
    if (ec) break;
    answer.append(buffer, got);
  }
  return answer;
}

TEST(LoopbackHttp, ServesAndRefusesOverRealSockets) {
  // Small limits, so that each is easy to pass: the 2000 fill bytes exceed 1024, the chunk size 50
  // is hexadecimal for 80 bytes and exceeds 64, and the slow client's pause of 1000 ms outlasts
  // the 400 ms deadline after its first 10 bytes, "GET / HTTP".
  HttpLimits limits{.header_bytes = 1024, .body_bytes = 64, .deadline = std::chrono::milliseconds(400)};
  struct Case {
    const char* what;
    std::string request;  // "{port}" stands for the server's port
    std::string answer_starts;
    std::string outcome;
    std::size_t pause_after = std::string::npos;
  } cases[] = {
      {"good request", "POST /hook?x=1 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 2\r\n\r\nhi",
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\nCache-Control: no-store\r\n"
       "Connection: close\r\n\r\n{\"echo\":\"hi\"}",
       "POST /hook?x=1"},
      {"localhost", "GET / HTTP/1.1\r\nhost: localhost:{port}\r\n\r\n", "HTTP/1.1 200 OK", "GET /"},
      {"bad host", "GET / HTTP/1.1\r\nHost: evil.example:{port}\r\n\r\n",
       "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", "bad host"},
      {"no host", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "bad host"},
      {"oversize head", "GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Fill: " + std::string(2000, 'f') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large", "refused 431 Request Header Fields Too Large"},
      {"oversize body announced", "POST / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 100000\r\n\r\n",
       "HTTP/1.1 413 Content Too Large", "refused 413 Content Too Large"},
      {"oversize chunked body",
       "POST / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nTransfer-Encoding: chunked\r\n\r\n50\r\n" +
           std::string(80, 'b') + "\r\n0\r\n\r\n",
       "HTTP/1.1 413 Content Too Large", "refused 413 Content Too Large"},
      {"garbage", "NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 Bad Request", "refused 400 Bad Request"},
      {"cut short", "POST / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 10\r\n\r\nab", "",
       "refused (closed)"},
      // Half a head, then silence past the deadline: closed without an answer.
      {"slow client", "GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n", "", "refused (closed)", 10},
  };
  for (const auto& c : cases) {
    OneShotServer server(limits);
    std::string raw = c.request;
    if (auto at = raw.find("{port}"); at != std::string::npos) raw.replace(at, 6, std::to_string(server.port()));
    auto answer = exchange(server.port(), raw, c.pause_after, std::chrono::milliseconds(1000));
    EXPECT_TRUE(answer.starts_with(c.answer_starts)) << c.what << ": " << answer;
    // Each string starts with an empty one, so the check above proves nothing for these cases;
    // here silence is required.
    if (c.answer_starts.empty()) {
      EXPECT_EQ(answer, "") << c.what;
    }
    EXPECT_EQ(server.outcome(), c.outcome) << c.what;
  }
}

TEST(LoopbackHttp, AnswerSurvivesUnreadClientInput) {
  // The client sends more than the server reads; the drain keeps the close from resetting the
  // connection before the client has the answer.
  HttpLimits limits{.header_bytes = 1024, .body_bytes = 1 << 20, .deadline = std::chrono::milliseconds(2000)};
  OneShotServer server(limits);
  // The request has no Content-Length, so it ends at the blank line and the 204800 bytes after it
  // are not read as a body. Closing a TCP socket with unread input can send a reset, which may
  // cost the client an answer it has not read yet.
  std::string raw = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n" +
                    std::string(200 * 1024, 'z');
  auto answer = exchange(server.port(), raw);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer.substr(0, 80);
  EXPECT_EQ(server.outcome(), "GET /");
}

TEST(LoopbackHttp, HeaderHostAndBearerRules) {
  // Names match in any case, values are trimmed, and the first of two equal names wins. An empty
  // value is found as "", which differs from a header that is absent.
  std::vector<std::string> head = {"POST /x HTTP/1.1", "CONTENT-TYPE:  application/json ", "no colon line",
                                   "X-Twice: first", "x-twice: second", "Empty:"};
  EXPECT_EQ(http_header_value(head, "content-type"), "application/json");
  EXPECT_EQ(http_header_value(head, "x-twice"), "first");
  EXPECT_EQ(http_header_value(head, "empty"), "");
  EXPECT_EQ(http_header_value(head, "no colon line"), std::nullopt);
  EXPECT_EQ(http_header_value(head, "POST /x HTTP/1.1"), std::nullopt);  // the request line is no header
  EXPECT_EQ(http_header_value(std::vector<std::string>{"GET / HTTP/1.1"}, "host"), std::nullopt);
  // The name must match as a whole: "Host" followed by two bytes outside ASCII is another header.
  EXPECT_EQ(http_header_value(std::vector<std::string>{"GET / HTTP/1.1", "Host\xC4\xB0: x"}, "host"), std::nullopt);

  struct HostCase {
    std::string host;
    bool ok;
  } hosts[] = {
      {"127.0.0.1:51234", true}, {"localhost:51234", true},  {"LOCALHOST:51234", false},
      {"127.0.0.1", false},      {"[::1]:51234", false},     {"127.0.0.1:051234", false},
      {"localhost:5123", false}, {" localhost:51234", false}, {"127.0.0.2:51234", false},
  };
  for (const auto& c : hosts) EXPECT_EQ(http_host_is_loopback(51234, c.host), c.ok) << c.host;

  // The scheme must be "Bearer", in that case, followed by a space. The rest is trimmed, so
  // "Bearer    " gives an empty token, not a missing one; a caller has to tell the two apart.
  struct BearerCase {
    std::string value;
    std::optional<std::string> token;
  } bearers[] = {
      {"Bearer abc ", "abc"}, {"Bearer    ", ""},  {"bearer abc", std::nullopt},
      {"Bearer", std::nullopt}, {"Basic abc", std::nullopt}, {"Bearer\tabc", std::nullopt},
  };
  for (const auto& c : bearers) EXPECT_EQ(http_bearer_token(c.value), c.token) << c.value;
}

TEST(LoopbackHttp, WaitForRequestHeadHoldsNoSilentClient) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::string sent;
    bool end_sending;  // the client shuts its sending side after `sent`
    // True also when waiting longer is pointless though the head is incomplete: the client has
    // ended after sending something, or the limit of 256 bytes is passed, as with 300 here.
    bool ready;
  };
  const Case cases[] = {
      {"whole head", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", false, true},
      {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", false, true},
      {"silent", "", false, false},
      {"half a head, then silence", "GET / HTTP/1.1\r\nHost:", false, false},
      {"only blank lines", "\r\n\r\n\r\n", false, false},
      {"half a head, then the end", "GET / HTTP/1.1\r\nHost:", true, true},
      {"closed at once", "", true, false},
      {"over the limit without an end", std::string(300, 'x'), false, true},
  };
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  for (const auto& c : cases) {
    tcp::socket client(io), server(io);
    client.connect(acceptor.local_endpoint());
    // Connecting first on the same thread works because the system completes the connection in the
    // listen queue.
    acceptor.accept(server);
    if (!c.sent.empty()) asio::write(client, asio::buffer(c.sent));
    if (c.end_sending) client.shutdown(tcp::socket::shutdown_send);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_request_head(server.native_handle(), 256, 300ms), c.ready) << c.name;
    // Far wider than the 300 ms wait, so a loaded machine does not fail the test, but a wait
    // without an end does.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
    // Nothing was taken from the socket.
    if (c.ready && !c.sent.empty()) {
      // The wait may only peek: the reader that comes after it must still find the request from
      // its first byte.
      std::string read(c.sent.size(), '\0');
      asio::read(server, asio::buffer(read));
      EXPECT_EQ(read, c.sent) << c.name;
    }
  }

  // A head that comes a byte at a time is waited for.
  tcp::socket client(io), server(io);
  client.connect(acceptor.local_endpoint());
  acceptor.accept(server);
  // 18 bytes at 10 ms each take about 0.2 s, far inside the 20 s allowed. Declared after the
  // sockets, the thread is joined before they are destroyed.
  std::jthread trickle([&] {
    for (char c : std::string("GET / HTTP/1.1\r\n\r\n")) {
      asio::write(client, asio::buffer(&c, 1));
      std::this_thread::sleep_for(10ms);
    }
  });
  EXPECT_TRUE(wait_for_request_head(server.native_handle(), 256, 20s));
}

}  // namespace
}  // namespace zuvo::loopback

namespace zuvo::loopback {
namespace {

// A client that keeps sending a byte just inside every idle wait of the drain holds the server's
// thread no longer than the drain's whole allowance.
TEST(LoopbackHttp, DrainEndsForATricklingClient) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  std::atomic<bool> done{false};
  // The port is copied here, on the test's thread, so the client does not touch the acceptor.
  // `done` is declared before the thread and so outlives it.
  std::jthread client([&, port = acceptor.local_endpoint().port()] {
    asio::io_context client_io;
    tcp::socket socket(client_io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    boost::system::error_code ec;
    // Up to 60 bytes, 300 ms apart, could last 18 s. The client leaves earlier when the test sets
    // `done` or when a write fails because the server has closed.
    for (int i = 0; i < 60 && !done && !ec; ++i) {
      asio::write(socket, asio::buffer("x", 1), ec);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  tcp::socket socket(io);
  acceptor.accept(socket);
  const auto start = std::chrono::steady_clock::now();
  http_respond(socket, "200 OK");
  const auto took = std::chrono::steady_clock::now() - start;
  done = true;
  // A drain bounded only by its idle wait would start afresh with each byte and run on for as long
  // as the client sends; the upper bound shows that the total is limited as well. The lower bound
  // covers about five of the client's pauses, so a drain that stopped at the first byte would fail
  // too.
  EXPECT_LT(took, std::chrono::milliseconds(3500));
  EXPECT_GE(took, std::chrono::milliseconds(1500)) << "the drain still reads what keeps coming";
}

}  // namespace
}  // namespace zuvo::loopback
