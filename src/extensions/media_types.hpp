// The media types of the images and fonts that extensions ship, by file extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::extensions {

// By the extension of the last "/"-separated name, ASCII case ignored; nothing for any other
// (no default type).
std::optional<std::string> extension_media_type(std::string_view path);

}  // namespace zuvo::extensions
