// One office document's ZIP archive, read through libzip: its entry names and the bounded text of
// one part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/command_error.hpp"

struct zip;

namespace zuvo::chat_files {

// No part is read beyond this many decompressed bytes, however large the archive claims it is.
inline constexpr std::uint64_t kOfficePartLimit = 64ull << 20;

class OfficeArchive {
 public:
  // Io when the file cannot be opened; InvalidInput "not a readable Office file: …" when it is no
  // archive libzip reads.
  static Result<OfficeArchive> open(const std::filesystem::path& path);

  // Entry names in central-directory order.
  std::vector<std::string> entry_names() const;
  // None when no entry has exactly this name; otherwise its first 64 MiB as UTF-8 text.
  Result<std::optional<std::string>> read_part(const std::string& name) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit OfficeArchive(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Closer> archive_;
};

// `read_part` of an open archive.
Result<std::optional<std::string>> office_read_part(const OfficeArchive& archive, const std::string& name);

}  // namespace zuvo::chat_files
