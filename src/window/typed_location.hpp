// The path a user typed into a file picker's location field, made absolute.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::window {

// `typed` as the picker reads it: "~" and "~/…" start at `home`, an absolute path stands, anything
// else is relative to `current_folder`. Trailing slashes go (except the root's); empty stays empty.
std::string resolve_typed_location(std::string_view typed, std::string_view current_folder, std::string_view home);

}  // namespace zuvo::window
