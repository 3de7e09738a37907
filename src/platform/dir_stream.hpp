// Owns one open directory stream (opendir/fdopendir); closing it also closes the descriptor
// fdopendir took over.
#pragma once

#include <dirent.h>

#include <memory>

namespace zuvo::platform {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

using DirStream = std::unique_ptr<DIR, DirCloser>;

}  // namespace zuvo::platform
