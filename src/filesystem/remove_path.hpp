// Permanent removal that never follows a link: a link goes, its target stays.
#pragma once

#include <filesystem>

#include "common/command_error.hpp"

namespace zuvo::filesystem {

// A file, a link, or a folder with everything in it (depth first, links inside removed as links).
// The walk holds each folder open by descriptor, so a folder swapped for a link meanwhile is
// never descended into. What was removed before a failure stays removed.
Status remove_path(const std::filesystem::path& path);

}  // namespace zuvo::filesystem
