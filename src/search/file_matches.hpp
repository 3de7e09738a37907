// The matches of one file's text, line by line, with UTF-16 positions for the editor and a short
// preview of each line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "search/matcher.hpp"

namespace zuvo::search {

inline constexpr std::size_t kPreviewBefore = 60;
inline constexpr std::size_t kPreviewAfter = 120;

struct SearchMatch {
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, UTF-16 units
  std::uint32_t length = 0;  // UTF-16 units, never 0
  std::string preview;
  std::uint32_t preview_start = 0;  // UTF-16 units into the preview
};

void to_json(nlohmann::ordered_json& out, const SearchMatch& match);

// At most `room` matches. Lines end at "\n"; a CR before it ends the line too, any other CR is
// text. Empty matches are dropped.
std::vector<SearchMatch> search_file_matches(const Matcher& matcher, std::string_view text, std::size_t room);

// UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view text);

}  // namespace zuvo::search
