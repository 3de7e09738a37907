// The text and path rules that manifests, plugin paths and skills share.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "common/try.hpp"

namespace zuvo::plugins {

inline constexpr std::string_view kManifestFile = "zuvoforge-plugin.json";

// Not blank, at most `max_chars` characters with its surrounding space, no control character;
// else InvalidInput "{label} must be 1 to {max} characters on one line".
Status check_one_line(std::string_view label, std::string_view value, std::size_t max_chars);

// 1 to 64 bytes of a-z, 0-9, "." and "-", a letter first, no "..", no final ".".
bool is_plugin_id(std::string_view id);
// 1 to 64 bytes of ASCII letters, digits, ".", "_" and "-".
bool is_contribution_id(std::string_view id);

// 1 to 500 bytes of plain names separated by "/" or "\": no drive, share or device prefix, no
// leading separator or "." name, no ".." name. The text itself, or InvalidInput
// "{quoted} is not a path inside the plugin".
Result<std::string> check_relative_path(std::string_view relative);

// The relative path as a path below `folder` ("\" read as a separator, empty and "." names dropped).
std::filesystem::path join_relative(const std::filesystem::path& folder, std::string_view relative);

}  // namespace zuvo::plugins
