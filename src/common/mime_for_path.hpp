// The media type of a file by its extension, for the files of installed extensions (their images
// and the files their web-view pages load).
#pragma once

#include <string_view>

namespace zuvo {

// By the text after the last "." of the last "/"-separated name, ASCII letters lower-cased: one
// of 21 types, or "application/octet-stream" for any other extension, for a name without one (or
// whose only dot leads it) and for an extension that is not UTF-8. Pure; no file is looked at.
std::string_view mime_for_path(std::string_view path);

}  // namespace zuvo
