#include "filesystem/fd_io.hpp"

#include <cerrno>
#include <unistd.h>

#include <algorithm>

namespace zuvo::filesystem {

std::expected<std::string, int> read_up_to(int fd, std::size_t limit, std::size_t size_hint) {
  std::string out;
  std::size_t filled = 0;
  int error = 0;
  bool ended = false;
  // One allocation for a file whose size is known; one byte more notices a file that grew. The
  // buffer is never zero-filled first: on a large file that costs as much as the read.
  std::size_t capacity = std::min(limit, size_hint + 1);
  while (true) {
    out.resize_and_overwrite(capacity, [&](char* data, std::size_t size) {
      while (filled < size) {
        ssize_t got = ::read(fd, data + filled, size - filled);
        if (got < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (got == 0) {
          ended = true;
          break;
        }
        filled += static_cast<std::size_t>(got);
      }
      return filled;
    });
    if (error != 0) return std::unexpected(error);
    if (ended || filled >= limit) break;
    capacity = std::min(limit, std::max<std::size_t>(capacity * 2, 1 << 16));
  }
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

std::expected<void, int> copy_bytes(int from, int to) {
  while (true) {
    ssize_t sent = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (sent == 0) return {};
    if (sent > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::unexpected(errno);
    break;
  }
  // File systems without copy_file_range: plain reads and writes from where it stopped.
  std::string buffer(1 << 20, '\0');
  off_t offset = ::lseek(to, 0, SEEK_CUR);
  while (true) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(errno);
    if (got == 0) return {};
    if (auto put = write_all_at(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                                static_cast<std::uint64_t>(offset));
        !put) {
      return put;
    }
    offset += got;
  }
}

}  // namespace zuvo::filesystem
