/*
 * Turns a Range header into one of three results: send the whole file, send one inclusive span, or
 * refuse. Any span returned has first <= last < size, so a caller can take last - first + 1 as its
 * length without wrapping.
 */
#include "media/byte_range.hpp"

#include "common/text.hpp"

namespace zuvo::media {

namespace {

// Decimal digits with at most one leading '+'; nothing on any other character or on overflow.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, which would wrap silently: 18446744073709551615 passes and
    // the next number up is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

RangeRequest parse_range(std::optional<std::string_view> header, std::uint64_t size) {
  if (!header) return WholeFile{};
  std::string_view value = trim_any(*header, kSpaceTab);
  if (!value.starts_with("bytes=")) return WholeFile{};
  value.remove_prefix(6);
  if (value.find(',') != std::string_view::npos) return WholeFile{};
  auto dash = value.find('-');
  // An empty file has no last byte, and size - 1 below would wrap.
  if (dash == std::string_view::npos || size == 0) return NotSatisfiable{};
  std::string_view start = trim_any(value.substr(0, dash), kSpaceTab);
  std::string_view end = trim_any(value.substr(dash + 1), kSpaceTab);
  ByteRange range;
  if (!start.empty()) {
    auto first = parse_number(start);
    if (!first) return NotSatisfiable{};
    range.first = *first;
    if (end.empty()) {
      range.last = size - 1;
    } else {
      auto last = parse_number(end);
      if (!last) return NotSatisfiable{};
      range.last = std::min(*last, size - 1);
    }
  } else {
    auto suffix = parse_number(end);
    if (!suffix || *suffix == 0) return NotSatisfiable{};
    // A suffix counts back from the end: for 1000 bytes, "-300" gives 700-999 and "-5000" gives
    // 0-999.
    range.first = *suffix > size ? 0 : size - *suffix;
    range.last = size - 1;
  }
  // Also catches a start past the end: "1500-" of 1000 bytes gives 1500 > 999.
  if (range.first > range.last) return NotSatisfiable{};
  return range;
}

}  // namespace zuvo::media
