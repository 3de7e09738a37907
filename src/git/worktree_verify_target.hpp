// Where a worktree verification runs: an agent worktree's folder, or a mission's review worktree.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::git {

enum class VerifyTarget { Worktree, Review };

// The folder as recorded (never re-created here); NotFound once it no longer exists.
Result<std::filesystem::path> verify_folder(db::Database& database, VerifyTarget target, std::string_view id);

}  // namespace zuvo::git
