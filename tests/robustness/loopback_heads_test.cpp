// The agents' hooks receiver and the browser tools' endpoint fed the same malformed request heads:
// both read heads the one way of the loopback POST server, so each head gets one answer whichever
// receiver it reaches, and none reaches a handler.
#include <gtest/gtest.h>

#include <atomic>

#include <fmt/format.h>

#include "agents/hooks_receiver.hpp"
#include "browser_tools/endpoint.hpp"
#include "support/loopback_client.hpp"

namespace zuvo {
namespace {

// The good headers carry this token and both test doubles accept it, so a refusal in the cases
// below comes from the shape of the head and not from a wrong key.
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

struct CountingSink final : terminals::HookSink {
  bool hook_token_valid(std::string_view token) override { return token == kToken; }
  void terminal_apply_hook(std::string_view, terminals::HookEvent) override { ++applied; }
  // Atomic, so a count made on a receiver's own thread can be read from the test thread without a
  // data race.
  std::atomic<int> applied{0};
};

struct CountingHost final : browser_tools::BrowserToolHost {
  bool agent_browser_token_known(std::string_view token) override { return token == kToken; }
  browser_tools::ToolCallOutcome agent_browser_tool_call(std::string_view, std::string_view,
                                                         const nlohmann::json&) override {
    ++called;
    return {{}, false};
  }
  std::atomic<int> called{0};
};

TEST(LoopbackHeads, BothReceiversAnswerMalformedHeadsAlike) {
  // The test keeps its own reference to each double, so the counters can still be read after the
  // receivers have been given theirs.
  auto sink = std::make_shared<CountingSink>();
  auto host = std::make_shared<CountingHost>();
  auto hooks = agents::HooksReceiver::start(sink).value();
  auto endpoint = browser_tools::BrowserEndpoint::start(host).value();

  // "{host}" becomes the Host header of the receiver the head is sent to; every other byte is the same.
  const std::string good = "{host}Authorization: Bearer " + std::string(kToken) + "\r\nContent-Length: 2\r\n\r\n{}";
  // Answers are compared byte for byte, so a changed reason phrase, an extra header or a different
  // header order fails the test too.
  const std::string bad_request = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const std::string too_large = "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  struct Case {
    std::string what;
    std::string head;
    std::string answer;
  };
  // Hook and tool targets both go to both receivers. The two-space heads expect 404, not 400: they
  // count as readable but name no known target. A head cut off inside a line expects 431 although
  // it is short.
  const Case cases[] = {
      {"blank line before the request line", "\r\nPOST /hook/Stop HTTP/1.1\r\n" + good, bad_request},
      {"a word alone", "GARBAGE\r\n\r\n", bad_request},
      {"a method alone", "GET\r\n\r\n", bad_request},
      {"no version", "POST /hook/Stop\r\n" + good, bad_request},
      {"another protocol", "POST /mcp FTP/1.1\r\n" + good, bad_request},
      {"space before the method", " POST /hook/Stop HTTP/1.1\r\n" + good, bad_request},
      {"tabs between the words", "POST\t/mcp\tHTTP/1.1\r\n" + good, bad_request},
      {"control byte in the method", "P\x01ST /mcp HTTP/1.1\r\n" + good, bad_request},
      {"two spaces before a hook target", "POST  /hook/Stop HTTP/1.1\r\n" + good,
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"two spaces before the tool target", "POST  /mcp HTTP/1.1\r\n" + good,
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"head ended in a line", "POST /mcp HTTP/1.1\r\nHost: 127", too_large},
      {"request line over the head cap", "POST /" + std::string(20'000, 'a') + " HTTP/1.1\r\n" + good, too_large},
      {"header over the head cap", "POST /mcp HTTP/1.1\r\nX-Pad: " + std::string(20'000, 'p') + "\r\n" + good, too_large},
      {"only blank lines", "\r\n\r\n\r\n", bad_request},
  };
  for (const auto& c : cases) {
    for (auto port : {hooks->port(), endpoint->port()}) {
      // Each port needs its own copy, because the Host line put in below differs between the
      // receivers.
      auto head = c.head;
      if (auto at = head.find("{host}"); at != std::string::npos) {
        head.replace(at, 6, fmt::format("Host: 127.0.0.1:{}\r\n", port));
      }
      // EXPECT lets the remaining cases run after a mismatch, and the message names the case and
      // the receiver.
      EXPECT_EQ(testing::loopback_round_trip(port, head), c.answer)
          << c.what << (port == hooks->port() ? " (hooks receiver)" : " (browser tools endpoint)");
    }
  }
  // Read only after every exchange, so one handler call from any case shows here.
  EXPECT_EQ(sink->applied, 0);
  EXPECT_EQ(host->called, 0);
}

}  // namespace
}  // namespace zuvo
