// The streamed package download: written to a file chunk by chunk with its SHA-256 computed on
// the way, never held in memory whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/command_error.hpp"

namespace zuvo::extensions {

inline constexpr std::uint64_t kPackageLimit = std::uint64_t{400} << 20;

// GETs `url` into `file` (created, replacing one of that name) and answers the body's SHA-256 as
// 64 lower-case hexadecimal digits. An announced or received length past `limit` is TooLarge
// (the URL); an announced one is refused before the file exists. A body that breaks off is
// Network "the download broke off: {}".
Result<std::string> download_to_file(const std::string& url, const std::filesystem::path& file,
                                     std::uint64_t limit = kPackageLimit);

}  // namespace zuvo::extensions
