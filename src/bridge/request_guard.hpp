// The checks every request to the bridge passes before anything runs: the Host header (against DNS
// rebinding), the Origin (only the bridge's own pages may call), the invoke key, and no CORS
// preflight. Pure functions, so the rules can be read and tested apart from the sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::bridge {

// Exactly "127.0.0.1:<port>" or "localhost:<port>".
bool host_is_ours(std::string_view host, std::uint16_t port);
// Exactly "http://127.0.0.1:<port>" or "http://localhost:<port>", byte for byte.
bool origin_is_ours(std::string_view origin, std::uint16_t port);

struct Refusal {
  int status;         // 403, or 413 for size
  std::string body;   // JSON text
};

struct CommandRequestView {
  std::string_view command;
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> key;
  bool preflight = false;
};

// Nullopt when the request may run. The key is compared in constant time.
std::optional<Refusal> check_command_request(const CommandRequestView& request, std::uint16_t port,
                                             std::string_view invoke_key);

// "<command> is not available to this page".
std::string not_available_text(std::string_view command);

}  // namespace zuvo::bridge
