// A folder the program recorded (a worktree, a review folder) is acted on only while its path
// still leads to it directly: a link swapped in anywhere along the path would turn a removal into
// the deletion of whatever the link points to.
#pragma once

#include <filesystem>

#include "common/command_error.hpp"

namespace zuvo::git {

// Conflict "<path> is reached through a link (<link>); ZUVOFORGE leaves it alone" when a name
// along the absolute `recorded` path is a link (checked with lstat, the last name included) or the
// path is not in its plain form. A name that does not exist ends the check: nothing lies below it.
// Names of `settled`, a folder above the recorded one that the user set up (the data folder may
// lie below a link of their own), are not checked.
Status refuse_link_along(const std::filesystem::path& recorded, const std::filesystem::path& settled = {});

}  // namespace zuvo::git
