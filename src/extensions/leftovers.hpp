// Temporaries a crash left in the installed-extensions folder, cleaned once at start.
#pragma once

#include <filesystem>

namespace zuvo::extensions {

// ".download-*", ".staging-*" and ".removed-*" are deleted; an ".old-*" goes back into place when
// its extension's folder is missing (the crash fell between the two renames of a swap), else it
// is deleted. Failures are ignored: the entries stay hidden from every listing.
void clean_install_leftovers(const std::filesystem::path& extensions_dir);

}  // namespace zuvo::extensions
