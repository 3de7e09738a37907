// Showing an item selected in the desktop's file manager.
#pragma once

#include <filesystem>

#include "common/command_error.hpp"

namespace zuvo::filesystem {

// Asks org.freedesktop.FileManager1 on the session bus to ShowItems the file's URI; without such a
// service, opens the containing folder with its default handler instead. Nothing is waited for
// beyond the request. Io "could not reveal <path>: <reason>" when neither works.
Status reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace zuvo::filesystem
