#include "browser_tools/endpoint.hpp"

#include "browser_tools/mcp_protocol.hpp"
#include "common/json_depth.hpp"

namespace zuvo::browser_tools {

namespace {

constexpr auto kShutdownWait = std::chrono::seconds(2);
constexpr std::string_view kParseErrorBody = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

// Checks and answers one request; the first failed check answers and ends it.
void serve(loopback::LoopbackRequest& request, BrowserToolHost& host, const BrowserEndpointLimits& limits) {
  const auto& head = request.head();
  if (head.path() != "/mcp") return request.respond("404 Not Found");
  auto token = request.caller_token();
  if (!token) return request.refuse(token.error());
  if (head.method != "POST") return request.respond("405 Method Not Allowed");
  auto length = request.body_length(limits.body_bytes);
  if (!length) return request.refuse(length.error());
  auto body = request.read_body(*length);
  if (!body) return;

  // Too deep a nesting is refused like text that is not JSON: the protocol walks batches level by level.
  auto message = json_parse_bounded(*body);
  if (!message) return request.respond("400 Bad Request", kParseErrorBody);
  auto answer = browser_mcp_handle(*token, *message, host);
  if (!answer) return request.respond("202 Accepted");
  request.respond("200 OK", answer->dump());
}

}  // namespace

std::expected<std::unique_ptr<BrowserEndpoint>, std::string> BrowserEndpoint::start(
    std::shared_ptr<BrowserToolHost> host, BrowserEndpointLimits limits) {
  loopback::LoopbackPostServerOptions options;
  // Every place held by agents' requests: a new connection is closed without an answer at once.
  options.listener.gate = {limits.max_connections, limits.max_connections, limits.max_connections};
  options.listener.accept_thread_name = "zuvo-browsermcp";
  options.listener.connection_thread_name = "zuvo-browsecall";
  // A connection still in a tool call keeps what it uses alive through its share of the server.
  options.listener.stop_wait = kShutdownWait;
  options.header_bytes = limits.header_bytes;
  options.head_deadline = limits.head_deadline;
  options.read_timeout = limits.read_timeout;
  options.write_timeout = limits.write_timeout;

  auto server = loopback::LoopbackPostServer::start(
      options, [host](std::string_view token) { return host->agent_browser_token_known(token); },
      [host, limits](loopback::LoopbackRequest& request) { serve(request, *host, limits); });
  if (!server) return std::unexpected(server.error());
  return std::unique_ptr<BrowserEndpoint>(new BrowserEndpoint(std::move(*server)));
}

}  // namespace zuvo::browser_tools
