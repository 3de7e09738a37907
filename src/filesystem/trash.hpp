// The freedesktop trash (through GIO), in place of a recycle bin.
#pragma once

#include <filesystem>

#include "common/command_error.hpp"

namespace zuvo::filesystem {

// Moves one file, link or folder to the trash of its file system (the home trash under
// $XDG_DATA_HOME/Trash for the home file system). A link goes to the trash as the link.
// Internal "could not move to the Trash: <reason>" when GIO refuses.
Status move_to_trash(const std::filesystem::path& path);

}  // namespace zuvo::filesystem
