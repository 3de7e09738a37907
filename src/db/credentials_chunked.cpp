#include "db/credentials_chunked.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "db/credentials.hpp"

namespace zuvo {

namespace {

std::string chunk_name(std::string_view name, std::size_t index) { return fmt::format("{}#{}", name, index); }

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

}  // namespace

std::optional<std::uint64_t> chunk_header_count(std::string_view stored) {
  if (!stored.starts_with(kChunkMarker)) return std::nullopt;
  auto digits = stored.substr(kChunkMarker.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t count = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return count;
}

std::vector<std::string_view> split_into_chunks(std::string_view value) {
  std::vector<std::string_view> chunks;
  std::size_t start = 0, pos = 0;
  while (pos < value.size()) {
    std::size_t length = std::min(utf8_sequence_length(static_cast<unsigned char>(value[pos])), value.size() - pos);
    if (pos + length - start > kChunkBytes) {
      chunks.push_back(value.substr(start, pos - start));
      start = pos;
    }
    pos += length;
  }
  if (pos > start) chunks.push_back(value.substr(start, pos - start));
  return chunks;
}

Status credential_delete_chunked(std::string_view name) {
  auto stored = credential_read(name);
  if (!stored) return fail(std::move(stored.error()));
  if (*stored) {
    if (auto count = chunk_header_count(**stored)) {
      // Only this code writes headers, never with more than 64 chunks; a foreign header with a huge
      // count must not turn the delete into an endless loop.
      for (std::uint64_t i = 0; i < std::min<std::uint64_t>(*count, kChunksMax); ++i) {
        if (auto deleted = credential_delete(chunk_name(name, i)); !deleted) return deleted;
      }
    }
  }
  return credential_delete(name);
}

Status credential_save_chunked(std::string_view name, std::string_view value) {
  if (auto checked = credential_check(name, 0); !checked) return checked;
  bool chunked = value.size() > kCredentialValueMax || value.starts_with(kChunkMarker);
  std::vector<std::string_view> chunks;
  if (chunked) {
    chunks = split_into_chunks(value);
    if (chunks.size() > kChunksMax) return fail(CommandError::invalid_input("the secret is too large"));
    // The last chunk's name is the longest: refused before the previous value is touched.
    if (auto checked = credential_check(chunk_name(name, chunks.size() - 1), 0); !checked) return checked;
  }
  if (auto deleted = credential_delete_chunked(name); !deleted) return deleted;
  if (!chunked) return credential_save(name, value);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (auto saved = credential_save(chunk_name(name, i), chunks[i]); !saved) return saved;
  }
  // The header goes last, so a reader never finds a header before its chunks exist.
  return credential_save(name, fmt::format("{}{}", kChunkMarker, chunks.size()));
}

Result<std::optional<std::string>> credential_read_chunked(std::string_view name) {
  auto stored = credential_read(name);
  if (!stored || !*stored) return stored;
  auto count = chunk_header_count(**stored);
  if (!count) return stored;
  // Only this code writes headers, never with more than 64 chunks: a forged count reads as none
  // rather than as thousands of lookups.
  if (*count > kChunksMax) return std::optional<std::string>{};
  std::string joined;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto chunk = credential_read(chunk_name(name, i));
    if (!chunk) return chunk;
    if (!*chunk) return std::optional<std::string>{};
    joined += **chunk;
  }
  return std::optional<std::string>(std::move(joined));
}

}  // namespace zuvo
