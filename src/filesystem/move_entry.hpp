// The explorer's paste after a cut: moving an entry into another folder of the workspace.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/command_error.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

struct MovedEntry {
  std::filesystem::path from;
  std::filesystem::path to;
};

// A link moves as itself. The rename refuses an existing target atomically; only EXDEV (another
// file system) falls back to copy-then-remove, never any other failure.
Result<MovedEntry> move_into(workspace::Roots roots, std::string_view path, std::string_view dest_dir);

}  // namespace zuvo::filesystem
