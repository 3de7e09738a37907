// The name rule of archive entries: which entry names may be unpacked, and where below the
// destination folder they land.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::archive {

// The path below the destination for an entry `name` whose first component must be `root` ("" for
// none), "/" and "\" both separating. Nothing for a name with a NUL, a root or drive prefix, a ".."
// that climbs above its start (of the whole name or of the part below `root`), a name outside
// `root`, or one that names the root itself. The answer is normalised: no ".", "..", or empty
// components, joined with "/".
std::optional<std::string> entry_target(std::string_view name, std::string_view root);

// True when the entry names a folder: its name ends with "/" or "\".
bool names_folder(std::string_view name);

}  // namespace zuvo::archive
