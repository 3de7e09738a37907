/*
 * Sorts the trimmed text into cases where the first that fits decides: a full http or https
 * address, a bare port, another scheme, a local host, a name with a dot. Comparisons use a lowered
 * copy, while an accepted address keeps the letter case it was given in.
 */
#include "browser_tools/address_normalise.hpp"

#include <algorithm>
#include <array>

#include "browser_tools/page_arguments.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {
namespace {

constexpr std::array<std::string_view, 3> kLocalHosts{"localhost", "127.0.0.1", "[::1]"};

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool holds_white_space(std::string_view text) {
  auto chars = to_u32(text);
  return std::any_of(chars.begin(), chars.end(), is_white_space);
}

std::string not_an_address(std::string_view address) { return quoted_text(address) + " is not a web address."; }

}  // namespace

std::expected<std::string, std::string> page_url_normalise(std::string_view url) {
  const std::string address = trimmed_text(url);
  if (address.empty()) return std::unexpected(std::string("Give the address to open."));
  std::string lower = address;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });

  if ((address.size() >= 7 && lower.starts_with("http://")) || (address.size() > 7 && lower.starts_with("https://"))) {
    if (address.size() < 9 || holds_white_space(address)) return std::unexpected(not_an_address(address));
    return address;
  }
  if (address.size() <= 5 && std::all_of(address.begin(), address.end(), is_ascii_digit)) {
    return "http://localhost:" + address + "/";
  }
  if (holds_white_space(address)) return std::unexpected(not_an_address(address));
  if (auto colon = lower.find(':'); colon != std::string::npos) {
    std::string_view scheme = std::string_view(lower).substr(0, colon);
    std::string_view rest = std::string_view(lower).substr(colon + 1);
    // A digit after the colon suggests host and port, so "localhost:3000" goes on to the host
    // test, while "mailto:someone" is refused as a scheme.
    if (std::all_of(scheme.begin(), scheme.end(), ascii_letter) && (rest.empty() || !is_ascii_digit(rest[0]))) {
      return std::unexpected("Only http and https pages open in the Browser pane, not " + std::string(scheme) +
                             ": addresses.");
    }
  }
  for (auto host : kLocalHosts) {
    // Past the equality test a matching prefix means the text is longer than the host, so the
    // index is in bounds. The next character must end the host: "localhost/a" matches,
    // "localhost.example.com" does not and goes on to https.
    if (lower == host || (lower.starts_with(host) && (lower[host.size()] == ':' || lower[host.size()] == '/'))) {
      return "http://" + address;
    }
  }
  if (address.find('.') != std::string::npos) return "https://" + address;
  return std::unexpected(quoted_text(address) + " is not a web address (give it as https://\u2026 or localhost:port).");
}

}  // namespace zuvo::browser_tools
