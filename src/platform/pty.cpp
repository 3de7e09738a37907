#include "platform/pty.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cerrno>

namespace zuvo::platform {

namespace {
std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::generic_category())); }
}  // namespace

std::expected<PtyPair, std::error_code> open_pty(std::uint16_t rows, std::uint16_t cols) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!master) return last_error();
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return last_error();
  std::array<char, 128> name{};
  if (::ptsname_r(master.get(), name.data(), name.size()) != 0) return last_error();
  UniqueFd slave(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) return last_error();
  // UTF-8 input editing in canonical mode, as a terminal emulator sets it up.
  termios attrs{};
  if (::tcgetattr(slave.get(), &attrs) == 0) {
    attrs.c_iflag |= IUTF8;
    ::tcsetattr(slave.get(), TCSANOW, &attrs);
  }
  if (auto sized = set_pty_size(master.get(), rows, cols); !sized) return std::unexpected(sized.error());
  return PtyPair{std::move(master), std::move(slave)};
}

std::expected<void, std::error_code> set_pty_size(int master, std::uint16_t rows, std::uint16_t cols) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  if (::ioctl(master, TIOCSWINSZ, &size) != 0) return last_error();
  return {};
}

}  // namespace zuvo::platform
