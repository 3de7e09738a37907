// The bounded replay text of a session: what a pane attaching later is shown first.
#pragma once

#include <cstddef>
#include <string>

namespace zuvo::terminals {

inline constexpr std::size_t kReplayLimit = 524288;
inline constexpr std::size_t kReplayKept = 393216;

// Cuts the replay once it is over the limit, preferably at a line start or before an escape
// sequence; true when it cut.
bool replay_trim(std::string& replay);

}  // namespace zuvo::terminals
