/*
 * Decides whether a command request may run, through tests in a fixed order where the first
 * failure gives the answer. The Host and Origin tests share one matcher and differ only in the
 * scheme it strips before the name. A refusal carries status 403 and a JSON string as its body;
 * passing every test gives an empty optional.
 */
#include "bridge/request_guard.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "bridge/wire.hpp"
#include "common/text.hpp"
#include "runtime/invoke_key.hpp"

namespace zuvo::bridge {

namespace {

// `text` is exactly one of the two own names, then ":" and the port; checked on every request, so
// without building strings.
bool own_name_with_port(std::string_view text, std::string_view scheme, std::uint16_t port) {
  if (!text.starts_with(scheme)) return false;
  text.remove_prefix(scheme.size());
  for (std::string_view name : {std::string_view("127.0.0.1:"), std::string_view("localhost:")}) {
    if (!text.starts_with(name)) continue;
    auto digits = text.substr(name.size());
    // A 16-bit port has at most five digits, so the buffer always suffices. Comparing text instead
    // of numbers rejects "08080" for port 8080, as well as an empty port.
    char expected[8];
    auto end = std::to_chars(expected, expected + sizeof expected, port).ptr;
    return digits == std::string_view(expected, static_cast<std::size_t>(end - expected));
  }
  return false;
}

}  // namespace

bool host_is_ours(std::string_view host, std::uint16_t port) { return own_name_with_port(host, "", port); }

bool origin_is_ours(std::string_view origin, std::uint16_t port) {
  return own_name_with_port(origin, "http://", port);
}

std::string not_available_text(std::string_view command) {
  return std::string(command) + " is not available to this page";
}

std::optional<Refusal> check_command_request(const CommandRequestView& request, std::uint16_t port,
                                             std::string_view invoke_key) {
  auto refuse = [](std::string text) { return Refusal{403, json_text(nlohmann::json(std::move(text)))}; };
  if (!request.host || !host_is_ours(*request.host, port)) return refuse("the Host header does not name this server");
  if (request.preflight) return refuse("cross-origin requests are refused");
  // Over HTTP nothing proves that a request without Origin comes from the main page.
  if (!request.origin || !origin_is_ours(*request.origin, port)) return refuse(not_available_text(request.command));
  // The test for a missing key must come first, since the comparison dereferences the optional.
  if (!request.key || !secret_equal(*request.key, invoke_key)) {
    return refuse("the request does not carry this launch's invoke key");
  }
  return std::nullopt;
}

}  // namespace zuvo::bridge
