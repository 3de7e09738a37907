/*
 * Walks a recorded path name by name from its settled folder, or from the root, and stops at the
 * first link.
 */
#include "git/recorded_path.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

Status refuse_link_along(const fs::path& recorded, const fs::path& settled) {
  auto refused = [&](const fs::path& link) {
    return fail(CommandError::conflict(workspace::path_text(recorded) + " is reached through a link (" +
                                       workspace::path_text(link) + "); ZUVOFORGE leaves it alone"));
  };
  if (!recorded.is_absolute() || recorded.lexically_normal() != recorded) return refused(recorded);
  auto below = settled.empty() ? recorded.relative_path() : recorded.lexically_relative(settled);
  // Recorded /x/y under settled /x leaves "y"; under settled /z it leaves "../x/y", which is not
  // below it and is refused.
  if (below.empty() || *below.begin() == "..") return refused(recorded);
  fs::path at = settled.empty() ? recorded.root_path() : settled;
  for (const auto& name : below) {
    // A trailing slash yields an empty last name, and a recorded path equal to `settled` yields
    // "."; neither adds a name to check.
    if (name.empty() || name == ".") continue;
    at /= name;
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT) return {};
      return fail(CommandError::io(std::error_code(errno, std::generic_category())));
    }
    if (S_ISLNK(info.st_mode)) return refused(at);
  }
  return {};
}

}  // namespace zuvo::git
