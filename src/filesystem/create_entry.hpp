// Making a new folder or an empty file; an existing entry of that name is never touched.
#pragma once

#include <filesystem>

#include "filesystem/file_stat.hpp"

namespace zuvo::filesystem {

// mkdir(2): one folder, none on the way; AlreadyExists when the name is taken.
Result<FileStat> create_dir(const std::filesystem::path& path);
// open(2) with O_CREAT|O_EXCL: AlreadyExists when the name is taken (a dangling link included).
Result<FileStat> create_file(const std::filesystem::path& path);

}  // namespace zuvo::filesystem
