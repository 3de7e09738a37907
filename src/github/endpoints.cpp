/*
 * Chooses the API and web base addresses: an environment override if it passes the checks here,
 * else the built-in one.
 */
#include "github/endpoints.hpp"

#include <cstdlib>

namespace zuvo::github {

namespace {

bool loopback_http(std::string_view rest) {
  // rest follows "http://": host, optional ":port", optional path.
  for (std::string_view host : {"127.0.0.1", "localhost"}) {
    if (!rest.starts_with(host)) continue;
    auto after = rest.substr(host.size());
    if (after.empty() || after.front() == '/') return true;
    // Rejects names that merely begin with a loopback host: in "localhost.example" a "." follows,
    // so no host matches. "localhost:8080/x" goes on to the port check, which wants one to five
    // digits.
    if (after.front() != ':') continue;
    auto port_end = after.find('/');
    auto port = after.substr(1, port_end == std::string_view::npos ? std::string_view::npos : port_end - 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }
  return false;
}

std::string base_from_env(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  if (!value) return std::string(fallback);
  // A refused override is treated like an unset one: the fallback is used and no error is raised.
  return accepted_base_override(value).value_or(std::string(fallback));
}

}  // namespace

std::optional<std::string> accepted_base_override(std::string_view value) {
  for (char c : value) {
    // Blanks, control characters and anything curl would read as a second part of the address.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '@' || c == '?' || c == '#' || c == '\\') {
      return std::nullopt;
    }
  }
  bool accepted = false;
  if (value.starts_with("https://")) accepted = value.size() > 8 && value[8] != '/';
  else if (value.starts_with("http://")) accepted = loopback_http(value.substr(7));
  if (!accepted) return std::nullopt;
  while (value.ends_with('/')) value.remove_suffix(1);
  return std::string(value);
}

std::string api_base() { return base_from_env("ZUVO_GITHUB_API_URL", kApiBase); }
std::string web_base() { return base_from_env("ZUVO_GITHUB_WEB_URL", kWebBase); }

}  // namespace zuvo::github
