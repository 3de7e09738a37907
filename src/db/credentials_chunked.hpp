// Secrets longer than one credential holds (extensions' secrets): the value is cut into chunks of
// at most 1280 bytes, never inside a UTF-8 character, saved under "<name>#0" ... "<name>#63", and
// the name itself holds a header: the marker "\x01zuvo-chunks:" and the chunk count in decimal.
// A value that itself begins with the marker is chunked too, so a stored value that begins with
// the marker is always a header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"

namespace zuvo {

inline constexpr std::string_view kChunkMarker = "\x01zuvo-chunks:";
inline constexpr std::size_t kChunkBytes = 1280;
inline constexpr std::size_t kChunksMax = 64;

// The chunk count of a stored header: the marker, an optional "+", one or more digits (a u64).
std::optional<std::uint64_t> chunk_header_count(std::string_view stored);
// Chunks of at most kChunkBytes, never empty, never splitting a character.
std::vector<std::string_view> split_into_chunks(std::string_view value);

// Deletes the previous value (and its chunks), then saves the chunks and last the header.
// More than 64 chunks: InvalidInput "the secret is too large", and nothing stored changes.
Status credential_save_chunked(std::string_view name, std::string_view value);
// The joined value; none when nothing is stored, a chunk is missing or the header counts more
// than 64 chunks.
Result<std::optional<std::string>> credential_read_chunked(std::string_view name);
Status credential_delete_chunked(std::string_view name);

}  // namespace zuvo
