// The address rules of the panes: only http and https open; a file address never loads.
#pragma once

#include <string_view>

namespace zuvo::browser {

// After leading Unicode white space, "http://" or "https://" in any ASCII case.
bool is_web_address(std::string_view text);
// After leading Unicode white space, "file:" in any ASCII case.
bool is_file_address(std::string_view text);

inline constexpr std::string_view kOnlyWebText = "only http and https addresses open here";

}  // namespace zuvo::browser
