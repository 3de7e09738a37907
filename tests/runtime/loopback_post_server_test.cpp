// The loopback POST server over real sockets with a small handler: the request line's one reading,
// what the server answers before any handler, the caller and length checks, the gate, the time-outs
// and stopping with connections open.
#include "runtime/loopback_post_server.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "support/loopback_client.hpp"

namespace zuvo::loopback {
namespace {

using namespace std::chrono_literals;
using testing::loopback_connect;
using testing::loopback_read_all;
using testing::loopback_round_trip;
using testing::loopback_send;
using testing::status_line;

constexpr std::string_view kToken = "a-good-token";

// A gate a handler can be held at until the test opens it.
class Hold {
 public:
  void wait_open() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --waiting_;
  }
  bool wait_for_waiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return waiting_ == count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// Whether connecting to `port` comes to be refused; each try that still connects is closed at once.
bool comes_to_refuse(std::uint16_t port) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (!loopback_connect(port)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Answers "200 OK" with "<method> <target> <body>" after the caller and length checks; with a
// hold, waits at it once the caller has proved itself.
struct EchoServer {
  explicit EchoServer(LoopbackPostServerOptions options = {}, std::shared_ptr<Hold> hold = nullptr)
      : server(LoopbackPostServer::start(
                   options, [](std::string_view token) { return token == kToken; },
                   [hold](LoopbackRequest& request) {
                     auto token = request.caller_token();
                     if (!token) return request.refuse(token.error());
                     if (hold) hold->wait_open();
                     auto length = request.body_length(64);
                     if (!length) return request.refuse(length.error());
                     auto body = request.read_body(*length);
                     if (!body) return;
                     const auto& head = request.head();
                     request.respond("200 OK", fmt::format(R"("{} {} {}")", head.method, head.target, *body));
                   })
                   .value()) {}

  std::string request(std::string_view headers, std::string_view body = {}) const {
    return fmt::format("POST /x HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n{}\r\n{}", server->port(),
                       kToken, headers, body);
  }

  std::unique_ptr<LoopbackPostServer> server;
};

TEST(LoopbackPostServer, ReadsTheRequestLineOneWay) {
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, std::string>> method_and_target;
  };
  const Case cases[] = {
      {"POST /hook/Stop HTTP/1.1", {{"POST", "/hook/Stop"}}},
      {"GET /a?b=c HTTP/1.0", {{"GET", "/a?b=c"}}},
      {"post /x HTTP/9.9", {{"post", "/x"}}},
      {"POST  /x HTTP/1.1", {{"POST", ""}}},  // two spaces: the target is the empty word between them
      {"POST /x y HTTP/1.1", {{"POST", "/x"}}},
      {"", std::nullopt},
      {"GARBAGE", std::nullopt},
      {"GET", std::nullopt},
      {"POST /x", std::nullopt},
      {"POST /x FTP/1.1", std::nullopt},
      {" POST /x HTTP/1.1", std::nullopt},
      {"POST\t/x HTTP/1.1", std::nullopt},
      {"PO:ST /x HTTP/1.1", std::nullopt},
      {std::string("P\0ST /x HTTP/1.1", 16), std::nullopt},
  };
  for (const auto& c : cases) {
    auto head = request_head_parse({c.line, "Host: h"});
    ASSERT_EQ(head.has_value(), c.method_and_target.has_value()) << c.line;
    if (!head) continue;
    EXPECT_EQ(head->method, c.method_and_target->first) << c.line;
    EXPECT_EQ(head->target, c.method_and_target->second) << c.line;
    EXPECT_EQ(head->lines.size(), 2u);
    EXPECT_EQ(head->header("HOST"), "h");
  }
  auto query = request_head_parse({"POST /mcp?x=1 HTTP/1.1"});
  ASSERT_TRUE(query);
  EXPECT_EQ(query->path(), "/mcp");
}

TEST(LoopbackPostServer, ChecksAndLimitsAnswerWithTheirStatus) {
  LoopbackPostServerOptions options;
  options.header_bytes = 256;
  EchoServer e(options);
  const auto port = e.server->port();
  const auto host = fmt::format("Host: 127.0.0.1:{}\r\n", port);
  const auto auth = fmt::format("Authorization: Bearer {}\r\n", kToken);
  auto head_of = [&](std::size_t total) {
    auto start = fmt::format("POST /x HTTP/1.1\r\n{}{}Content-Length: 0\r\nX-Pad: ", host, auth);
    return start + std::string(total - start.size() - 4, 'p') + "\r\n\r\n";
  };
  struct Case {
    std::string what;
    std::string request;
    std::string answer;  // the status line, or the whole answer where it says more
  };
  const Case cases[] = {
      {"served", e.request("Content-Length: 2\r\n", "{}"),
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\nCache-Control: no-store\r\n"
       "Connection: close\r\n\r\n\"POST /x {}\""},
      {"head of exactly the cap", head_of(256), "HTTP/1.1 200 OK"},
      {"head one byte over the cap", head_of(257), "HTTP/1.1 431 Request Header Fields Too Large"},
      {"head ended early", "POST /x HTTP/1.1\r\nHost: 12", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"no request line", "\r\nPOST /x HTTP/1.1\r\n" + host + auth + "\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"not a request line", "GARBAGE\r\n" + host + auth + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"no Host", "POST /x HTTP/1.1\r\n" + auth + "Content-Length: 0\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host of another port",
       fmt::format("POST /x HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n{}Content-Length: 0\r\n\r\n", port + 1, auth),
       "HTTP/1.1 403 Forbidden"},
      {"localhost", fmt::format("POST /x HTTP/1.1\r\nHost: localhost:{}\r\n{}Content-Length: 0\r\n\r\n", port, auth),
       "HTTP/1.1 200 OK"},
      {"an Origin", e.request("Origin: null\r\nContent-Length: 0\r\n"), "HTTP/1.1 403 Forbidden"},
      {"no token", "POST /x HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
      {"empty token", "POST /x HTTP/1.1\r\n" + host + "Authorization: Bearer  \r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"wrong token", "POST /x HTTP/1.1\r\n" + host + "Authorization: Bearer a-good-tokeN\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"Transfer-Encoding", e.request("Transfer-Encoding: chunked\r\nContent-Length: 2\r\n", "{}"),
       "HTTP/1.1 411 Length Required"},
      {"no length", e.request(""), "HTTP/1.1 411 Length Required"},
      {"length not a number", e.request("Content-Length: 0x2\r\n", "{}"), "HTTP/1.1 411 Length Required"},
      {"length at the cap", e.request("Content-Length: 64\r\n", std::string(64, 'b')), "HTTP/1.1 200 OK"},
      {"length over the cap", e.request("Content-Length: 65\r\n", std::string(65, 'b')), "HTTP/1.1 413 Content Too Large"},
      {"body shorter than announced", e.request("Content-Length: 10\r\n", "{}"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = loopback_round_trip(port, c.request);
    if (c.answer.find("\r\n") != std::string::npos || c.answer.empty()) {
      EXPECT_EQ(answer, c.answer);
    } else {
      EXPECT_EQ(status_line(answer), c.answer);
    }
  }
}

TEST(LoopbackPostServer, SilentAndStalledClientsAreClosedWithoutAnAnswer) {
  LoopbackPostServerOptions options;
  options.head_deadline = 300ms;
  options.read_timeout = 300ms;
  EchoServer e(options);
  // Nothing at all; a head that never ends; a head that passes and then a body that never comes.
  auto silent = loopback_connect(e.server->port());
  auto endless = loopback_connect(e.server->port());
  loopback_send(endless.get(), "POST /x HTTP/1.1\r\nX-Slow: ");
  auto stalled = loopback_connect(e.server->port());
  loopback_send(stalled.get(), e.request("Content-Length: 10\r\n", "{"));
  EXPECT_EQ(loopback_read_all(silent.get()), "");
  EXPECT_EQ(loopback_read_all(endless.get()), "");
  EXPECT_EQ(loopback_read_all(stalled.get()), "");
  EXPECT_EQ(status_line(loopback_round_trip(e.server->port(), e.request("Content-Length: 0\r\n"))), "HTTP/1.1 200 OK");
}

TEST(LoopbackPostServer, ProvedCallersHoldTheirPlacesAndSilentOnesMakeRoom) {
  LoopbackPostServerOptions options;
  options.listener.gate = {2, 2, 2};
  auto hold = std::make_shared<Hold>();
  EchoServer e(options, hold);
  const auto port = e.server->port();
  // One silent connection, then two callers that prove themselves and wait at the hold: the silent
  // one is closed to make room for the second caller.
  auto silent = loopback_connect(port);
  std::vector<platform::UniqueFd> callers;
  for (int held = 1; held <= 2; ++held) {
    callers.push_back(loopback_connect(port));
    loopback_send(callers.back().get(), e.request("Content-Length: 0\r\n"));
    ASSERT_TRUE(hold->wait_for_waiting(held));
  }
  EXPECT_EQ(loopback_read_all(silent.get()), "");
  EXPECT_EQ(e.server->open_connections(), 2u);
  // Every place is held by a proved caller: a newcomer is closed without an answer.
  EXPECT_EQ(loopback_round_trip(port, e.request("Content-Length: 0\r\n")), "");
  hold->open();
  for (auto& fd : callers) EXPECT_EQ(status_line(loopback_read_all(fd.get())), "HTTP/1.1 200 OK");
}

TEST(LoopbackPostServer, StopEndsAcceptingWhileOpenConnectionsFinish) {
  LoopbackPostServerOptions options;
  options.listener.stop_wait = 20s;
  auto hold = std::make_shared<Hold>();
  EchoServer e(options, hold);
  const auto port = e.server->port();
  auto caller = loopback_connect(port);
  loopback_send(caller.get(), e.request("Content-Length: 2\r\n", "{}"));
  ASSERT_TRUE(hold->wait_for_waiting(1));
  auto idle = loopback_connect(port);

  // stop() waits for the caller held in its handler; it returns once the hold opens.
  std::atomic<bool> stopped{false};
  std::jthread stopping([&] {
    e.server->stop();
    stopped = true;
  });
  // The listener closes before stop() waits: nothing new connects.
  ASSERT_TRUE(comes_to_refuse(port));
  EXPECT_FALSE(stopped);
  hold->open();
  EXPECT_EQ(status_line(loopback_read_all(caller.get())), "HTTP/1.1 200 OK");
  stopping.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(loopback_read_all(idle.get()), "");
  e.server->stop();  // a second stop does nothing
}

TEST(LoopbackPostServer, ARunnerThatDropsAJobClosesItsConnection) {
  std::atomic<int> offered{0};
  auto server = LoopbackPostServer::start(
                    {}, [](std::string_view) { return true; },
                    [](LoopbackRequest& request) { request.respond("200 OK"); },
                    [&offered](LoopbackListener::Job job) {
                      if (++offered % 2 == 0) job();  // every second one runs; the others are dropped
                    })
                    .value();
  const auto request = fmt::format("POST /x HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", server->port());
  EXPECT_EQ(loopback_round_trip(server->port(), request), "");
  EXPECT_EQ(status_line(loopback_round_trip(server->port(), request)), "HTTP/1.1 200 OK");
  EXPECT_EQ(offered, 2);
}

}  // namespace
}  // namespace zuvo::loopback
