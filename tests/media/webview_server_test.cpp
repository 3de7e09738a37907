// The web-view file server with real connections: ranges, HEAD, methods, Host, keep-alive, limits,
// and a client that stops reading.
#include "media/webview_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "indexing/temp_tree.hpp"
#include "media/http_client.hpp"

namespace zuvo::media {
namespace {

using testing::HttpClient;
using testing::TempTree;

// The head is joined in one piece: `extra` lands between the Host line and the blank line, so it
// must hold whole header lines, each with its own CRLF. Without the CRLF the blank line would be
// missing and the head would not end. An empty `extra` gives "Host: ...", then the bare CRLF that
// closes the head.
std::string request(std::string_view method, std::uint16_t port, std::string extra = "",
                    std::string_view target = "/x.png", std::string_view version = "HTTP/1.1") {
  return fmt::format("{} {} {}\r\nHost: m1.localhost:{}\r\n{}\r\n", method, target, version, port, extra);
}

// One server over its own temporary tree; a test picks the kind of body by the path it asks for.
// Members are destroyed in reverse order, so the server goes before the files it serves.
struct Served {
  TempTree tree;
  std::unique_ptr<loopback::LoopbackListener> server;
  std::uint16_t port = 0;
  // A constructor cannot use ASSERT, which returns from the function. If the start fails, the
  // EXPECT records it and `port` stays 0.
  explicit Served(WebviewServerOptions options = {}) {
    tree.write("ten.bin", "0123456789");
    tree.write("empty.bin", "");
    ::mkfifo((tree / "fifo").c_str(), 0600);
    // The handler holds its own copy of the root path, so it does not depend on this object.
    auto started = webview_http_start(
        [root = tree.root()](std::string_view label, std::string_view path) -> WebResponse {
          // O_NONBLOCK matters for the FIFO: opening one for reading would otherwise wait for a
          // writer that never comes. The size is what the handler claims, not a measured one, so
          // it has to match the file by hand.
          auto file = [](const std::filesystem::path& at, std::uint64_t size) {
            return FileBody{platform::UniqueFd(::open(at.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), size};
          };
          // Gives back the label and path as the server handed them over, so a test can see how
          // Host and target were parsed.
          if (path == "/echo") return text_response(200, std::string(label) + "|" + std::string(path));
          if (path == "/empty") return {200, "application/octet-stream", file(root / "empty.bin", 0)};
          if (path == "/fifo") return {200, "application/octet-stream", file(root / "fifo", 10)};
          // 256 MiB. The file is not made here; the test that asks for this path creates it first,
          // at the same size.
          if (path == "/big") return {200, "application/octet-stream", file(root / "big.bin", 256u << 20)};
          // Any other path, the default "/x.png" among them, gets the ten digits.
          return {200, "image/png", file(root / "ten.bin", 10)};
        },
        true, options);
    EXPECT_TRUE(started);
    if (started) {
      server = std::move(*started);
      port = server->port();
    }
  }
};

TEST(WebviewServer, ByteRanges) {
  Served served;
  struct Case {
    const char* range;
    std::string status;
    std::string content_range;  // empty: no such header
    std::string body;
  };
  // The file has ten bytes, positions 0 to 9. A suffix counts from the end: "-3" starts at 10 - 3
  // = 7, and "-20" is cut to the whole file. An end past the file is cut to 9. A start at 10 has
  // no byte to give, and the twenty-digit start does not fit in 64 bits; both get 416. Several
  // ranges at once, or a unit other than bytes, are passed over and the whole file comes with 200.
  const Case cases[] = {
      {"bytes=0-0", "206 Partial Content", "bytes 0-0/10", "0"},
      {"bytes=5-", "206 Partial Content", "bytes 5-9/10", "56789"},
      {"bytes=0-99", "206 Partial Content", "bytes 0-9/10", "0123456789"},
      {"bytes=-3", "206 Partial Content", "bytes 7-9/10", "789"},
      {"bytes=-20", "206 Partial Content", "bytes 0-9/10", "0123456789"},
      {" bytes=+2-+3 ", "206 Partial Content", "bytes 2-3/10", "23"},
      {"bytes=-0", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=10-", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=3-1", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=abc", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=1", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=-", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=99999999999999999999-", "416 Range Not Satisfiable", "bytes */10", ""},
      {"bytes=0-1,4-5", "200 OK", "", "0123456789"},
      {"items=0-1", "200 OK", "", "0123456789"},
  };
  for (const auto& c : cases) {
    // A fresh connection for each case keeps one answer from disturbing the next.
    HttpClient client(served.port);
    auto answer = client.get(request("GET", served.port, fmt::format("Range: {}\r\n", c.range)));
    ASSERT_TRUE(answer) << c.range;
    EXPECT_EQ(answer->status_line, "HTTP/1.1 " + c.status) << c.range;
    EXPECT_EQ(answer->body, c.body) << c.range;
    EXPECT_EQ(answer->has("Content-Range: " + c.content_range), !c.content_range.empty()) << c.range;
    EXPECT_TRUE(answer->has("Accept-Ranges: bytes")) << c.range;
  }
  HttpClient empty(served.port);
  // An empty file has no first byte, so even "0-", good for any other file, cannot be met, and the
  // total in the header is 0.
  auto answer = empty.get(request("GET", served.port, "Range: bytes=0-\r\n", "/empty"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status_line, "HTTP/1.1 416 Range Not Satisfiable");
  EXPECT_TRUE(answer->has("Content-Range: bytes */0"));
}

TEST(WebviewServer, HeadsMethodsAndHosts) {
  Served served;
  const std::uint16_t port = served.port;
  HttpClient get_client(port);
  auto get = get_client.get(request("GET", port));
  ASSERT_TRUE(get);
  // The whole head is compared as one string, so the order of the headers and the absence of
  // further ones are fixed here too. A header added to the server needs a change in this line.
  EXPECT_EQ(get->head, "Content-Type: image/png\r\nContent-Length: 10\r\nCache-Control: no-store\r\n"
                       "Cross-Origin-Resource-Policy: cross-origin\r\n"
                       "Content-Security-Policy: sandbox; default-src 'none'\r\nX-Content-Type-Options: nosniff\r\n"
                       "Accept-Ranges: bytes\r\nConnection: keep-alive\r\n");
  HttpClient head_client(port);
  // A HEAD answer announces Content-Length: 10 but carries no content; the flag goes with HEAD
  // requests so that the client does not wait for ten bytes.
  auto head = head_client.get(request("HEAD", port), true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->head, get->head);

  struct Case {
    std::string raw;
    std::string status;
    std::string body;
  };
  auto with_host = [&](std::string host) { return "GET /echo HTTP/1.1\r\nHost: " + host + "\r\n\r\n"; };
  // The POST without a Host gets 405 rather than 421, which shows the method is judged before the
  // host. Method names are case-sensitive, host names are not: "X.LocalHost" arrives as "x". A
  // good host is one non-empty label, then ".localhost", then the server's own port. `port + 1` is
  // computed as int, so port 65535 gives "65536", still a mismatch. In the last case the blank
  // lines before the request are skipped, and query and fragment are cut from the path.
  const Case cases[] = {
      {"POST /echo HTTP/1.1\r\n\r\n", "405 Method Not Allowed", "only GET and HEAD"},
      {"get /echo HTTP/1.1\r\nHost: a.localhost:" + std::to_string(port) + "\r\n\r\n", "405 Method Not Allowed",
       "only GET and HEAD"},
      {"GET /echo HTTP/1.1\r\n\r\n", "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host("localhost:" + std::to_string(port)), "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host(".localhost:" + std::to_string(port)), "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host("a.b.localhost:" + std::to_string(port)), "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host("x.localhost"), "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host("x.localhost:" + std::to_string(port + 1)), "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host("evil.example:" + std::to_string(port)), "421 Misdirected Request", "not a webview of ZUVOFORGE"},
      {with_host("X.LocalHost:" + std::to_string(port)), "200 OK", "x|/echo"},
      {"\r\n\r\nGET /echo?v=17#top HTTP/1.1\r\nHost: m1.localhost:" + std::to_string(port) + "\r\n\r\n", "200 OK",
       "m1|/echo"},
  };
  for (const auto& c : cases) {
    HttpClient client(port);
    auto answer = client.get(c.raw);
    ASSERT_TRUE(answer) << c.raw;
    EXPECT_EQ(answer->status_line, "HTTP/1.1 " + c.status) << c.raw;
    EXPECT_EQ(answer->body, c.body) << c.raw;
  }
  HttpClient misdirected_head(port);
  auto answer = misdirected_head.get("HEAD /echo HTTP/1.1\r\n\r\n", true);
  ASSERT_TRUE(answer);
  // The length of "not a webview of ZUVOFORGE", 26 characters, is announced although the text
  // itself is not sent.
  EXPECT_TRUE(answer->has("Content-Length: 26"));
  // The same connection is used again on purpose. Had the 26 bytes been sent after the HEAD
  // answer, they would be read as the start of this one and the body would not match.
  EXPECT_TRUE(misdirected_head.send("GET /echo HTTP/1.1\r\nHost: m1.localhost:" + std::to_string(port) + "\r\n\r\n"));
  EXPECT_EQ(misdirected_head.read()->body, "m1|/echo");  // no stray content was sent after the HEAD answer

  // A FIFO handed over in a file's place is never read: the answer comes at once.
  HttpClient fifo(port);
  auto not_regular = fifo.get(request("GET", port, "", "/fifo"));
  ASSERT_TRUE(not_regular);
  // The handler said 200 with a size of 10; the server replaces that with its own 404 once it
  // finds the descriptor is not a regular file.
  EXPECT_EQ(not_regular->status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(not_regular->body, "cannot read");
  EXPECT_FALSE(not_regular->has("Accept-Ranges: bytes"));
}

TEST(WebviewServer, OnlyThePageOriginMayReadAcrossOrigins) {
  const std::string page = "http://127.0.0.1:4242";
  Served served({.page_origin = page});
  const std::uint16_t port = served.port;
  struct Case {
    std::string origin_header;  // empty: none sent
    bool allowed;
  };
  // The origin is matched as a whole string: another port, a trailing slash, "null" and "*" all
  // fail.
  const Case cases[] = {
      {page, true},
      {"", false},
      {"http://127.0.0.1:4243", false},
      {"http://evil.example", false},
      {"null", false},
      {"*", false},
      {page + "/", false},
  };
  for (const auto& c : cases) {
    // One target is answered from a file and the other from text, so both kinds of body are held
    // to the same rule.
    for (const char* target : {"/x.png", "/echo"}) {
      HttpClient client(port);
      std::string extra = c.origin_header.empty() ? "" : "Origin: " + c.origin_header + "\r\n";
      // A foreign origin still gets its answer; what differs is the header, without which a
      // browser keeps the content from the asking page.
      auto answer = client.get(request("GET", port, extra, target));
      ASSERT_TRUE(answer) << c.origin_header;
      EXPECT_EQ(answer->has("Access-Control-Allow-Origin: " + page), c.allowed) << c.origin_header << " " << target;
      EXPECT_EQ(answer->head.find("Access-Control-Allow-Origin: *"), std::string::npos);
      // This looks for the header with any value, so a server that echoed the foreign origin back
      // would fail here even though the check for `page` above is satisfied.
      EXPECT_EQ(answer->head.find("Access-Control-Allow-Origin") != std::string::npos, c.allowed);
      EXPECT_TRUE(answer->has("Content-Security-Policy: sandbox; default-src 'none'")) << target;
    }
  }
  // A server started without a page origin lets no page read across origins.
  Served closed;
  HttpClient client(closed.port);
  auto answer = client.get(request("GET", closed.port, "Origin: " + page + "\r\n"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->head.find("Access-Control-Allow-Origin"), std::string::npos);
}

TEST(WebviewServer, KeepAliveAndClosing) {
  Served served;
  const std::uint16_t port = served.port;
  HttpClient client(port);
  // Both requests go out in one write, so the second is already waiting while the first is
  // answered. The answers must come in order: the whole file, then bytes 1 to 2, "12".
  ASSERT_TRUE(client.send(request("GET", port) + request("GET", port, "Range: bytes=1-2\r\n")));
  auto first = client.read();
  auto second = client.read();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, "0123456789");
  EXPECT_EQ(second->body, "12");
  // A third request on the same connection. A length of 0 announces no content, so nothing is left
  // unread and the connection can stay open.
  auto zero_length = client.get(request("GET", port, "Content-Length: 0\r\n"));
  ASSERT_TRUE(zero_length);
  EXPECT_TRUE(zero_length->has("Connection: keep-alive"));

  // Each of these is answered with 200 and then closed: HTTP/1.0 even when it asks for keep-alive,
  // "close" in any case, and requests that announce content. Content left unread on a kept
  // connection would be taken for the next request.
  const std::string closing[] = {
      request("GET", port, "Connection: keep-alive\r\n", "/x.png", "HTTP/1.0"),
      request("GET", port, "Connection: CLOSE\r\n"),
      request("GET", port, "Content-Length: 5\r\n"),
      request("GET", port, "Transfer-Encoding: chunked\r\n"),
  };
  for (const auto& raw : closing) {
    HttpClient once(port);
    auto answer = once.get(raw);
    ASSERT_TRUE(answer) << raw;
    EXPECT_EQ(answer->status_line, "HTTP/1.1 200 OK") << raw;
    EXPECT_TRUE(answer->has("Connection: close")) << raw;
    EXPECT_TRUE(once.closed_by_server()) << raw;
  }

  // The head limit: exactly 32,768 bytes is served, one more ends the connection.
  std::string base = request("GET", port, "X-Pad: \r\n");
  // `base` already counts the "X-Pad: " line with its CRLF, so the padding is just the difference
  // to 32,768. The ASSERT below guards this sum.
  std::string exact = request("GET", port, "X-Pad: " + std::string(32768 - base.size(), 'p') + "\r\n");
  ASSERT_EQ(exact.size(), 32768u);
  HttpClient fits(port);
  EXPECT_TRUE(fits.get(exact));
  HttpClient too_long(port);
  too_long.send(request("GET", port, "X-Pad: " + std::string(32769 - base.size(), 'p') + "\r\n"));
  EXPECT_TRUE(too_long.closed_by_server());
  // A request line without a version, an unknown protocol and a byte outside ASCII in a header.
  // Unlike a wrong method or host, which get a status, these end the connection.
  for (const char* broken : {"GET /\r\n\r\n", "GET / SPDY/3\r\n\r\n", "GET / HTTP/1.1\r\nBad: \xff\r\n\r\n"}) {
    HttpClient client_broken(port);
    client_broken.send(broken);
    EXPECT_TRUE(client_broken.closed_by_server()) << broken;
  }
}

TEST(WebviewServer, ConnectionCapAndAClientThatStopsReading) {
  // Three places make the cap easy to fill, and the short send time-out lets the server give up on
  // the stalled client quickly.
  Served served({.send_timeout = std::chrono::milliseconds(300), .max_connections = 3});
  const std::uint16_t port = served.port;
  {
    platform::UniqueFd big(::open((served.tree / "big.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    // Sets the length without writing data, so the file costs almost no disk space. It must exist
    // before "/big" is asked for, with the size the handler claims.
    ASSERT_EQ(::ftruncate(big.get(), 256 << 20), 0);
  }
  // A reader that takes nothing holds one of the three places until the server gives up on it.
  HttpClient stalled(port, 20000);
  // The request is sent but the answer is not read until later. 256 MiB is far more than the
  // socket buffers take in, so the server's sending comes to a halt.
  ASSERT_TRUE(stalled.send(request("GET", port, "", "/big")));
  std::vector<std::unique_ptr<HttpClient>> idle;
  for (int i = 0; i < 2; ++i) {
    idle.push_back(std::make_unique<HttpClient>(port));
    // Waiting for an answer proves the client was given a place; a bare connect can succeed while
    // the server has not yet accepted it. Keep-alive then holds the place.
    ASSERT_TRUE(idle.back()->get(request("GET", port)));
  }
  // The third place comes free only once the stalled one is cut off.
  auto admitted_within = [&](std::chrono::seconds limit) -> std::unique_ptr<HttpClient> {
    // Tries with new connections until one is answered or the time is up. An attempt that gets no
    // answer is dropped at the end of its turn, so it does not go on holding a connection.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto client = std::make_unique<HttpClient>(port);
      if (client->get(request("GET", port))) return client;
    }
    return nullptr;
  };
  // 20 seconds is a generous upper bound beside the 300 ms time-out, so a slow machine does not
  // fail the test.
  auto third = admitted_within(std::chrono::seconds(20));
  ASSERT_TRUE(third) << "the stalled connection kept its place";
  idle.push_back(std::move(third));
  // Takes what was already on its way before the cut. `recv` gives 0 for an orderly end and -1 for
  // an error, such as the client's own time-out.
  std::size_t received = 0;
  char chunk[65536];
  ssize_t got;
  while ((got = ::recv(stalled.fd(), chunk, sizeof chunk, 0)) > 0) received += static_cast<std::size_t>(got);
  EXPECT_EQ(got, 0) << "the connection should end, not time out on the client";
  // Fewer bytes than the full body show that the answer was broken off midway rather than finished
  // slowly.
  EXPECT_LT(received, std::size_t{256} << 20);

  // Every place taken: the next one is refused; a place given back is taken again.
  HttpClient refused(port);
  refused.send(request("GET", port));
  EXPECT_TRUE(refused.closed_by_server());
  // Gives up one of the three places. The server may need a moment to notice, so the next client
  // is tried repeatedly rather than once.
  idle.pop_back();
  EXPECT_TRUE(admitted_within(std::chrono::seconds(20)));
}

// The web view may try IPv6 first for a name under localhost: [::1] answers at the same port, and
// neither takes a connection once the server is dropped.
TEST(WebviewServer, AnswersOnIpv6LoopbackAtTheSamePortUntilDropped) {
  {
    platform::UniqueFd probe(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays 0, so the system picks a free one; the bind fails only for want of the
    // address, not over a port in use. The probe closes with its block, before the server starts.
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_loopback;
    if (!probe || ::bind(probe.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
      GTEST_SKIP() << "this system has no IPv6 loopback";
    }
  }
  Served served;
  // Copied out because `served.server` is dropped below while the port number is still needed.
  const std::uint16_t port = served.port;
  for (bool ipv6 : {false, true}) {
    SCOPED_TRACE(ipv6 ? "[::1]" : "127.0.0.1");
    HttpClient client(port, 5000, ipv6);
    ASSERT_TRUE(client.connected());
    auto answer = client.get(request("GET", port, "", "/echo"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(answer->body, "m1|/echo");
  }
  // Dropping the listener must close both addresses; new clients then fail at the connect itself.
  served.server.reset();
  EXPECT_FALSE(HttpClient(port, 5000, false).connected());
  EXPECT_FALSE(HttpClient(port, 5000, true).connected());
}

}  // namespace
}  // namespace zuvo::media
