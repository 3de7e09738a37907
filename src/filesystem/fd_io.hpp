// Whole-buffer reads and writes on descriptors.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zuvo::filesystem {

// Reads up to `limit` bytes from the current offset (EINTR retried); errno on failure.
// `size_hint` (the size fstat reported) sizes the buffer.
std::expected<std::string, int> read_up_to(int fd, std::size_t limit, std::size_t size_hint = 0);
// Writes the whole buffer at `offset` with pwrite (EINTR and short writes retried); errno on failure.
std::expected<void, int> write_all_at(int fd, std::string_view data, std::uint64_t offset = 0);

// Copies the rest of `from` to `to` from their current offsets: copy_file_range, or plain reads
// and writes where the file system has none. errno on failure.
std::expected<void, int> copy_bytes(int from, int to);

}  // namespace zuvo::filesystem
