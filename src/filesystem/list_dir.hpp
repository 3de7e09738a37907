// One level of a folder for the explorer: folders first, then files, each by lower-cased name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "filesystem/open_beneath.hpp"

namespace zuvo::filesystem {

struct FolderEntry {
  std::string name;
  std::string path;
  bool dir = false;  // links followed
  bool is_symlink = false;
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;
};

// {"name", "path", "kind", "isSymlink", "size", "mtimeMs"} in this order.
void to_json(nlohmann::ordered_json& out, const FolderEntry& entry);

// `folder` was opened for listing; ".git" is left out. An entry whose target cannot be read (a
// dangling link) is listed as a file of size 0 and time 0.
Result<std::vector<FolderEntry>> list_dir(OpenedEntry folder);

}  // namespace zuvo::filesystem
