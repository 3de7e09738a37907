// The text of Word, Excel and PowerPoint documents as light Markdown, bounded in what it reads and
// returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::chat_files {

inline constexpr std::uint64_t kOfficeTextChars = 4'000'000;
inline constexpr std::string_view kOfficeCutNote =
    "\n\n[… the rest is left out: the file holds more text than ZUVOFORGE reads]";

struct OfficeText {
  std::string text;
  std::optional<std::string> parts;  // "3 sheets", "1 slide"; none for Word
};

// `kind` "word", "excel", or anything else for a presentation.
Result<OfficeText> office_text_extract(const std::filesystem::path& path, std::string_view kind);

}  // namespace zuvo::chat_files
