#include "browser/web_address.hpp"

#include <string>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::browser {

namespace {

std::string lowered_after_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    auto decoded = decode_utf8_at(text, at);
    if (!is_unicode_space(decoded.code)) break;
    // Moves by whole characters, since a space such as U+3000 takes three bytes.
    at += decoded.length;
  }
  return ascii_lower(text.substr(at));
}

}  // namespace

bool is_web_address(std::string_view text) {
  std::string rest = lowered_after_space(text);
  return rest.starts_with("http://") || rest.starts_with("https://");
}

bool is_file_address(std::string_view text) { return lowered_after_space(text).starts_with("file:"); }

}  // namespace zuvo::browser
