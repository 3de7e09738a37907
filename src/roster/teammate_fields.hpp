// The checks of a teammate's own fields that need no catalogue: one-line labels, the brief's text
// and the starting folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::roster {

inline constexpr std::size_t kNameMaxChars = 40;
inline constexpr std::size_t kRoleMaxChars = 60;
inline constexpr std::size_t kBriefMaxChars = 12000;
inline constexpr std::size_t kFolderMaxChars = 240;

// Trimmed; "{label} is required" when required and empty, "{label} is longer than {limit}
// characters", "{label} must be a single line without control characters".
Result<std::string> check_single_line(std::string_view value, std::string_view label, std::size_t limit,
                                      bool required);

// CR LF made LF and trimmed; at most 12000 characters; no control characters but tab and line feed.
Result<std::string> check_brief(std::string_view value);

// Relative to the workspace root with forward slashes, "." and empty parts dropped; "" is the
// root. Refuses absolute paths, colons, "..", control characters and <>"|?*.
Result<std::string> normalize_teammate_folder(std::string_view folder);

}  // namespace zuvo::roster
