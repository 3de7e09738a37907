// Where a worktree verification runs: an agent worktree's folder, or a mission's review worktree.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::git {

enum class VerifyTarget { Worktree, Review };

inline constexpr std::size_t kVerifyCommandMaxChars = 500;
inline constexpr std::uint64_t kVerifyTimeoutMin = 10;
inline constexpr std::uint64_t kVerifyTimeoutMax = 3600;

// The command trimmed, when it is one line of 1 to 500 characters, and a time-out of 10 s to 1 h.
Result<std::string> checked_verify_command(std::string_view command, std::uint64_t timeout_secs);

// The folder as recorded (never re-created here); NotFound once it no longer exists.
Result<std::filesystem::path> verify_folder(db::Database& database, VerifyTarget target, std::string_view id);

}  // namespace zuvo::git
