// The copy of a plugin or skill folder: the whole source is walked and checked before anything
// is written, and no link is ever followed or copied.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/command_error.hpp"
#include "common/try.hpp"

namespace zuvo::plugins {

inline constexpr std::size_t kCopyMaxFiles = 5000;
inline constexpr std::uintmax_t kCopyMaxBytes = 52'428'800;

// Called with each file's relative path just before the copy opens it; tests use it to change
// the source between the check and the copy.
using BeforeCopyOpen = std::function<void(std::string_view relative)>;

// Copies `source` (a canonical folder) to `destination`, which must not exist yet. Refuses links,
// FIFOs, sockets and devices, more than 5000 files and more than 50 MiB, all before writing. Each
// file is opened below the source's descriptor without following links and checked with fstat to
// be a regular file, so an entry swapped for a link after the check fails the copy. Empty folders
// are not created.
Status copy_plugin_folder(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const BeforeCopyOpen& before_open = {});

}  // namespace zuvo::plugins
