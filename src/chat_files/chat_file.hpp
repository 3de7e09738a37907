// What a file handed to a chat is: its kind and media type from the name (and a look at its first
// bytes), and the text an agent can read from a plain-text file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo::chat_files {

inline constexpr std::uint64_t kInlineTextChars = 100'000;
inline constexpr std::uint64_t kPlainTextReadLimit = 16ull << 20;

struct ChatFile {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::string kind;
  std::string media_type;
  bool copied = false;
  std::optional<std::string> text;
  std::uint64_t text_chars = 0;
  std::uint64_t text_lines = 0;
  std::optional<std::string> text_path;
  std::optional<std::string> parts;
};

// All eleven keys in their fixed order, null for an absent value.
nlohmann::ordered_json to_json(const ChatFile& file);

struct FileKind {
  std::string kind;
  std::string media_type;
};
// The kind table's row for a lower-cased extension; none when no row holds it.
std::optional<FileKind> kind_of_extension(std::string_view ext);
// One of the 77 extensions read as text.
bool is_text_extension(std::string_view ext);

// Lines end at line feeds; a last run of characters without one counts when not empty.
std::uint64_t count_lines(std::string_view text);
// Counts, then `text` when not blank and at most 100,000 characters. A longer text goes to a new
// slot of `store` as "<name>.txt" when a store is given (office documents).
void chat_file_set_text(ChatFile& file, std::string text, const std::optional<std::filesystem::path>& store);

// Describes the file at `path` under the display name `name`. Io only when its size cannot be read.
Result<ChatFile> chat_file_import(const std::filesystem::path& path, std::string name, bool copied,
                                  const std::filesystem::path& store);

}  // namespace zuvo::chat_files
