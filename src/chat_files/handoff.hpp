// Handing a file to a chat: text saved as a file, a file named by its path (copied into the store
// unless it lies in the workspace, in the store already, or is larger than 1 GiB), and bytes that
// exist only in the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_files/chat_file.hpp"
#include "common/command_error.hpp"

namespace zuvo::chat_files {

inline constexpr std::uint64_t kSaveTextBytes = 64ull << 20;
inline constexpr std::uint64_t kPutBytes = 200ull << 20;
inline constexpr std::uint64_t kCopyLimitBytes = 1ull << 30;

// InvalidInput "the text is too long to save" over 64 MiB, checked before anything is made.
Status chat_save_text_check(std::string_view text);
Result<std::filesystem::path> chat_file_save_text(const std::filesystem::path& store, std::string_view name,
                                                  std::string_view text);

// The name of a put from its "x-zuvo-name" header: percent-decoded byte by byte, invalid UTF-8 as
// U+FFFD; "file" without a header or with bytes outside visible ASCII and tab.
std::string chat_put_name(const std::optional<std::string>& header);
Result<ChatFile> chat_file_put(const std::filesystem::path& store, const std::string& name, std::string_view bytes);

// `roots` is the workspace snapshot taken before the work starts (none without a workspace).
Result<ChatFile> chat_file_from_path(const std::filesystem::path& store,
                                     const std::optional<std::vector<std::filesystem::path>>& roots,
                                     std::string_view path);

}  // namespace zuvo::chat_files
