// Whole-buffer reads and writes on descriptors, and opening a file for reading only when it is a
// regular file (a named pipe or device in a workspace must never block a command).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "common/command_error.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::filesystem {

struct OpenedFile {
  platform::UniqueFd fd;
  struct stat info {};
};

// O_NONBLOCK keeps open(2) of a FIFO from waiting for a writer; fstat then refuses anything that
// is not a regular file with InvalidInput "not a regular file: <path>".
Result<OpenedFile> open_regular_for_reading(const std::filesystem::path& path);

// Reads up to `limit` bytes from the current offset (EINTR retried); errno on failure.
// `size_hint` (the size fstat reported) sizes the buffer.
std::expected<std::string, int> read_up_to(int fd, std::size_t limit, std::size_t size_hint = 0);
// Writes the whole buffer at `offset` with pwrite (EINTR and short writes retried); errno on failure.
std::expected<void, int> write_all_at(int fd, std::string_view data, std::uint64_t offset = 0);

}  // namespace zuvo::filesystem
