// Small text helpers shared across subsystems.
#pragma once

#include <string_view>

namespace zuvo {

// `text` without ASCII white space (space, tab, CR, LF, VT, FF) at either end.
constexpr std::string_view trim_ascii_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  auto start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

}  // namespace zuvo
