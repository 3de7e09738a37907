/*
 * Opens the path once and then checks and reads through that one descriptor, so the file whose
 * type was tested is the file whose bytes come back, even if the path is swapped meanwhile.
 */
#include "plugins/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "filesystem/fd_io.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::plugins {

std::expected<std::string, std::error_code> read_file_bounded(const std::filesystem::path& path, std::uintmax_t limit) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  // A FIFO or device would block or never end; only regular files are read.
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  // One byte past the limit is asked for so that an oversized file shows itself: with a limit of
  // 10, a result of 11 bytes fails below and 10 passes.
  auto bytes = filesystem::read_up_to(fd.get(), limit + 1, static_cast<std::size_t>(info.st_size));
  if (!bytes) return std::unexpected(std::error_code(bytes.error(), std::generic_category()));
  if (bytes->size() > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
  return std::move(*bytes);
}

}  // namespace zuvo::plugins
