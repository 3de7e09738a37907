// The safe ZIP unpacker: unpacks the entries below one root folder of an archive into a folder,
// creating every file below that folder's descriptor so that nothing lands outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/command_error.hpp"

namespace zuvo::archive {

inline constexpr std::uint64_t kDefaultUnpackedLimit = std::uint64_t{1} << 30;

struct UnpackOptions {
  // The first component an entry's name must have; what follows it is the path below the
  // destination. "" unpacks every entry at its own path.
  std::string root;
  // Bytes actually decompressed, summed over all entries; one more is TooLarge.
  std::uint64_t max_unpacked_bytes = kDefaultUnpackedLimit;
  // Names the archive in the InvalidInput texts: "not a {kind}: …", "damaged {kind}: …".
  std::string kind = "ZIP archive";
};

struct UnpackSummary {
  // Entries written (files and folders); entries skipped by the name rule are not counted.
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
};

// Unpacks `archive` into `destination` (created when missing). Entries whose name breaks the name
// rule of entry_name.hpp are skipped. Every entry that is not a folder becomes a plain file of its
// stored bytes (a link, device or FIFO entry included), mode 0755 when the entry's owner-execute bit
// is set, else 0644; a later entry of one name replaces the earlier. Links already below the
// destination are never followed. Failures: io_error_at on the archive or a target, InvalidInput
// for an unreadable archive or entry, Io for a failed read or write, TooLarge (the archive's path)
// past the limit. What was written before a failure stays: the caller owns the destination.
Result<UnpackSummary> unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const UnpackOptions& options);

}  // namespace zuvo::archive
