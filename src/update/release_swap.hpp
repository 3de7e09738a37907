// The release layout's switch: `current` pointed at another release in one rename, and the old
// releases cleared away at start.
#pragma once

#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "update/updater_config.hpp"

namespace zuvo::update {

// Points <root>/current at releases/<version>: a new link under a temporary name renamed over it.
Status point_current_at(const ReleaseLayout& layout, std::string_view version);

// Removes releases older than the one before the running release, which stays for a manual
// rollback; folders that are not versions, and staging folders, are left alone.
void prune_old_releases(const ReleaseLayout& layout);

}  // namespace zuvo::update
