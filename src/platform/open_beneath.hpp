// Opening an entry below a folder's descriptor with no link followed anywhere on the way: what is
// opened is the entry a check looked at, never whatever a link swapped in since points to.
#pragma once

#include <expected>
#include <string>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

// `relative`, normalised (no ".."), names an entry below the folder `dir_fd` ("" for the folder
// itself); `flags` as for openat(2), O_CLOEXEC always added. Uses openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS, or open_beneath_by_walk where the kernel has no
// openat2. Fails with ELOOP for a link on the way (the last name included), EXDEV for a way out of
// the folder, else errno.
std::expected<UniqueFd, int> open_beneath(int dir_fd, const std::string& relative, int flags);

// The same with one openat(2) per name, each with O_NOFOLLOW from the descriptor of the one before.
std::expected<UniqueFd, int> open_beneath_by_walk(int dir_fd, const std::string& relative, int flags);

}  // namespace zuvo::platform
