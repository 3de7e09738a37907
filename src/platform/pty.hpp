// A pseudo-terminal pair: the master stays with the program, the slave becomes a child's
// controlling terminal. Both ends are close-on-exec, so no end leaks into another child.
#pragma once

#include <cstdint>
#include <expected>
#include <system_error>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

struct PtyPair {
  UniqueFd master;  // non-blocking
  UniqueFd slave;
};

std::expected<PtyPair, std::error_code> open_pty(std::uint16_t rows, std::uint16_t cols);
std::expected<void, std::error_code> set_pty_size(int master, std::uint16_t rows, std::uint16_t cols);

}  // namespace zuvo::platform
