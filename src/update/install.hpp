// The install's preparation: the pending update verified again, unpacked into a staging folder of
// the release layout, asked for its version, and moved to releases/<version>. The switch and the
// start of the new program happen at exit (app/run.cpp).
#pragma once

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "update/update_slice.hpp"

namespace zuvo::update {

// Unpacked releases may hold this much; the archive itself is capped by the download.
inline constexpr std::uint64_t kReleaseUnpackedMax = std::uint64_t{2} << 30;

// Conflict "No update is ready: check for updates first." without a pending update (another
// install holds it), a Conflict of its own once a release is prepared; any other
// failure is Conflict with update_error_text, the staging folder gone and the update pending
// again. On success the "update.install" row is written and the release is recorded as prepared.
Result<PreparedRelease> prepare_install(UpdateSlice& slice, db::Database& database);

}  // namespace zuvo::update
