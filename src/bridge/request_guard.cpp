#include "bridge/request_guard.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/invoke_key.hpp"
#include "bridge/wire.hpp"

namespace zuvo::bridge {

bool host_is_ours(std::string_view host, std::uint16_t port) {
  return host == fmt::format("127.0.0.1:{}", port) || host == fmt::format("localhost:{}", port);
}

bool origin_is_ours(std::string_view origin, std::uint16_t port) {
  return origin == fmt::format("http://127.0.0.1:{}", port) || origin == fmt::format("http://localhost:{}", port);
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
  if (!request.key || !secret_equal(*request.key, invoke_key)) {
    return refuse("the request does not carry this launch's invoke key");
  }
  return std::nullopt;
}

}  // namespace zuvo::bridge
