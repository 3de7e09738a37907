// A file only its owner may read, written whole or not at all: a 0600 temporary file beside it,
// renamed over it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zuvo::platform {

// The error text is the system's.
std::expected<void, std::string> replace_private_file(const std::filesystem::path& path, std::string_view text);

}  // namespace zuvo::platform
