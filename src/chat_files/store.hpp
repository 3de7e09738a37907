// The chat file store: one slot folder (12 random hexadecimal digits) per stored file, names made
// safe, and the start-up pass that deletes slots older than 30 days.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::chat_files {

inline constexpr auto kSlotLifetime = std::chrono::seconds(2'592'000);

// The last part of `name` with control characters and <>:"|?* replaced, trimmed, reserved device
// names prefixed with "_", at most 150 characters (the lower-cased extension kept); "file" when
// nothing is left.
std::string chat_file_safe_name(std::string_view name);
// The text after the last '.', ASCII lower-cased; empty for "Makefile", ".gitignore", "..", "a.".
std::string file_extension_lower(std::string_view name);
// A new empty slot folder in `store` (made with its parents), or Io.
Result<std::filesystem::path> chat_file_store(const std::filesystem::path& store);
// `bytes` under the safe form of `name` in a new slot; the written file's path.
Result<std::filesystem::path> chat_file_write(const std::filesystem::path& store, std::string_view name,
                                              std::string_view bytes);
// Deletes every slot folder of `store` last written more than 30 days before `now`; files and
// younger folders stay. Reports nothing.
void chat_files_prune(const std::filesystem::path& store, std::filesystem::file_time_type now);
// Runs one prune pass on its own thread ("zuvo-fprune"); a thread that cannot start is skipped.
void chat_files_prune_start(const std::filesystem::path& store);

}  // namespace zuvo::chat_files
