// Every open of a workspace entry goes through here: by descriptor, below the folder that holds it,
// no link followed on the way, and every check made on the opened descriptor, so the entry that was
// checked is the entry that is used.
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/stat.h>

#include "common/command_error.hpp"
#include "platform/unique_fd.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

enum class OpenFor {
  Reading,   // a regular file, for its bytes; O_NONBLOCK so a FIFO never blocks the open
  Listing,   // a folder, for its names
  Metadata,  // any entry, for fstat only (O_PATH: nothing of the entry is read)
};

struct OpenedEntry {
  std::filesystem::path path;  // the real path that was opened
  platform::UniqueFd fd;
  struct stat info {};
};

// `path`, a real path (as the path rule gives it) inside the folder `base`, opened relative to a
// descriptor of `base`. Errors: io_error_at on `path` (ELOOP when a link has taken the place of one
// of its names since it was resolved); for Reading InvalidInput "is a folder: <path>" or "not a
// regular file: <path>"; for Listing the Io error "Not a directory".
Result<OpenedEntry> open_beneath(const std::filesystem::path& base, const std::filesystem::path& path,
                                 OpenFor purpose);

// Below whichever root holds `path`; OutsideWorkspace when none does.
Result<OpenedEntry> open_in_roots(workspace::Roots roots, const std::filesystem::path& path, OpenFor purpose);

// A path as a page names it: resolve_in_workspace (so a link inside the workspace still leads to its
// target), then open_in_roots of the real path. A link swapped in between the two starts it over;
// after a few rounds the answer is OutsideWorkspace carrying `text`.
Result<OpenedEntry> open_in_workspace(workspace::Roots roots, std::string_view text, OpenFor purpose);

}  // namespace zuvo::filesystem
