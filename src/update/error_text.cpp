#include "update/error_text.hpp"

#include <algorithm>
#include <initializer_list>

#include "common/text.hpp"

namespace zuvo::update {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::ranges::any_of(needles, [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

}  // namespace

std::string update_error_text(std::string_view error, std::string_view host) {
  std::string lower = ascii_lower(error);
  if (contains_any(lower, {"release not found", "could not fetch a valid release json"})) {
    return "ZUVOFORGE found no update information at " + std::string(host) + ". Try again later.";
  }
  if (contains_any(lower, {"signature", "minisign", "signed for version"})) {
    return "The update's signature does not match ZUVOFORGE's own key, so it was not installed (" +
           std::string(error) + ").";
  }
  if (contains_any(lower, {"dns", "connect", "timed out", "error sending request"})) {
    return "ZUVOFORGE could not reach " + std::string(host) + " to look for updates (no connection?).";
  }
  return "The update could not be checked or downloaded: " + std::string(error);
}

std::string url_host(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (url.starts_with('[')) return std::string(url.substr(1, url.find(']') - 1));
  return std::string(url.substr(0, url.find(':')));
}

}  // namespace zuvo::update
