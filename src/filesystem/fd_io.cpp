#include "filesystem/fd_io.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "workspace/paths.hpp"

namespace zuvo::filesystem {

Result<OpenedFile> open_regular_for_reading(const std::filesystem::path& path) {
  OpenedFile file;
  file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.fd) return fail(io_error_at_errno(errno, path));
  if (::fstat(file.fd.get(), &file.info) != 0) return fail(io_error_at_errno(errno, path));
  if (!S_ISREG(file.info.st_mode)) {
    return fail(CommandError::invalid_input("not a regular file: " + workspace::path_text(path)));
  }
  return file;
}

std::expected<std::string, int> read_up_to(int fd, std::size_t limit, std::size_t size_hint) {
  std::string out;
  // One allocation for a file whose size is known; one byte more notices a file that grew.
  out.resize(std::min(limit, size_hint + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == out.size()) out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 1 << 16)));
    ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  out.resize(filled);
  return out;
}

std::expected<void, int> write_all_at(int fd, std::string_view data, std::uint64_t offset) {
  while (!data.empty()) {
    ssize_t put = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return {};
}

}  // namespace zuvo::filesystem
