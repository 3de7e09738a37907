// Writing a whole buffer to a descriptor at its current offset: a pipe, a socket or a file.
#pragma once

#include <expected>
#include <string_view>

namespace zuvo::platform {

// Retries EINTR and short writes; errno on failure.
std::expected<void, int> write_all(int fd, std::string_view bytes);

}  // namespace zuvo::platform
