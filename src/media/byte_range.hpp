// The "Range" header of the web-view file server: one range of the bytes unit, or the whole file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace zuvo::media {

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};
struct WholeFile {};
struct NotSatisfiable {};

using RangeRequest = std::variant<WholeFile, ByteRange, NotSatisfiable>;

// `header` is the first Range header's value, if any, for a file of `size` bytes. Another unit or a
// list of ranges asks for the whole file.
RangeRequest parse_range(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace zuvo::media
