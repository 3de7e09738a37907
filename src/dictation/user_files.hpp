// The user dictionary file and the import of the other dictation program's key and dictionary.
#pragma once

#include <cstdint>
#include <filesystem>

#include "common/command_error.hpp"

namespace zuvo::dictation {

// Creates the dictionary with the built-in corrections when it does not exist; an existing file is
// left as it is. Answers its path.
Result<std::filesystem::path> ensure_dictionary(const std::filesystem::path& data_folder);

struct TazuliImport {
  bool key = false;
  std::uint64_t words = 0;
};

// Stores the other program's key (trimmed, passing the same check as a key the user types) and
// adds its dictionary entries whose heard forms the user dictionary lacks.
Result<TazuliImport> import_tazuli(const std::filesystem::path& data_folder);

}  // namespace zuvo::dictation
