// Images inside installed extensions (the icons their contributions name), as data URLs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::exthost {

inline constexpr std::uint64_t kMaxExtensionImage = 4 * 1024 * 1024;

// "data:<type>;base64,<bytes>" for `path` when its real path lies inside the real folder of an
// entry of `extensions_dir` and its type is an image type. NotFound (the caller's path) when it
// does not exist; InvalidInput "not a file of an installed extension" or "not an image"; TooLarge
// over 4 MiB. The file is opened below its extension's folder without following links, so what
// is read is what was judged.
Result<std::string> read_extension_file(std::string_view path, const std::filesystem::path& extensions_dir);

}  // namespace zuvo::exthost
