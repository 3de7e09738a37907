// The browser tools' endpoint for a trivial tool call against a bare handler on the same loopback
// helpers (one thread per connection, no checks, a fixed answer): what the checks, the protocol
// server and the gate add to one round trip.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "browser_tools/endpoint.hpp"
#include "loopback_call.hpp"

namespace {

using namespace zuvo;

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

std::string request_for(std::uint16_t port) {
  std::string body = R"({"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"name":"browser_console","arguments":{}}})";
  return fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                     "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                     port, kToken, body.size(), body);
}

// One call as an agent makes it.
bool tool_call(std::uint16_t port, const std::string& request) { return bench::loopback_call(port, request, kAnswer); }

void BM_BrowserTools_BareHandler(benchmark::State& state) {
  bench::BareServer server{std::string(kAnswer)};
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
