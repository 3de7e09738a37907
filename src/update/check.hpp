// One update run: the manifest, a newer release's download with throttled progress, its signature,
// and the pending update it leaves for the install. Every step is broadcast as "update-changed".
#pragma once

#include <chrono>

#include "db/sqlite.hpp"
#include "update/update_slice.hpp"

namespace zuvo::update {

inline constexpr std::chrono::milliseconds kProgressInterval{250};

// Blocks until the run ends and answers its status. A "build" copy answers off "build" and
// touches no network; a run that meets another answers the current status; a ready release
// answers ready without a request. Nothing it meets escapes as an exception.
UpdateStatus update_check_and_download(UpdateSlice& slice, db::Database& database);

}  // namespace zuvo::update
