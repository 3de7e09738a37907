// The path rule: every path that reaches the back end is normalised, resolved to its real path and
// confined to the open workspace's roots before anything touches the disk. Paths are POSIX paths
// compared byte for byte; nothing here lower-cases or rewrites separators.
//
// All functions that take roots touch the file system and belong on the blocking pool; callers pass
// a copy of the roots taken with WorkspaceState::roots / require_roots.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"

namespace zuvo::workspace {

class WorkspaceState;

using Roots = std::span<const std::filesystem::path>;

// A path as text for answers, keys, messages: bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Lexical only: "/" + names joined by "/", no ".", "..", repeated or trailing separators.
// InvalidInput "empty or malformed path" (empty or NUL), "path must be absolute: <text>",
// "path escapes its root: <text>".
Result<std::filesystem::path> normalize_absolute_path(std::string_view text);

// True when `path` begins with every component of `root` (a root contains itself). Byte-exact.
bool path_is_inside(const std::filesystem::path& path, const std::filesystem::path& root);
// The first root containing `path`, if any.
std::optional<std::filesystem::path> containing_root(Roots roots, const std::filesystem::path& path);
bool is_root(Roots roots, const std::filesystem::path& path);

// The real path (links followed) of an existing entry, lying inside a root. Errors: those of
// normalize_absolute_path; io_error_at on the normalised path (NotFound for a missing entry);
// OutsideWorkspace carrying `text` unchanged.
Result<std::filesystem::path> resolve_in_workspace(Roots roots, std::string_view text);

// The path of an entry about to be created: real parent (must exist inside a root) joined with a
// last name that passes file_name_check. The entry itself is not looked at.
Result<std::filesystem::path> resolve_new_path(Roots roots, std::string_view text);

// For acting on an entry that may itself be a link (rename, delete, move): a link resolves to its
// own path under its real parent (never followed, may dangle); anything else as
// resolve_in_workspace.
Result<std::filesystem::path> resolve_in_workspace_nofollow(Roots roots, std::string_view text);

// Name rules for a new file or folder; InvalidInput "invalid name '<name>': <reason>".
Status file_name_check(std::string_view name);

std::optional<std::string> primary_root(const WorkspaceState& workspace);
Result<std::filesystem::path> require_primary_root(const WorkspaceState& workspace);

// Working folder of a new terminal or agent: without a workspace HOME (else the temporary folder);
// with one, the requested folder through resolve_in_workspace, else the primary root.
Result<std::filesystem::path> default_cwd(const WorkspaceState& workspace, const std::optional<std::string>& requested);

// The real path of a regular file named by `text` when it lies inside the real path of `dir` (the
// chat file store's rule, which lets such files through without a workspace); nothing otherwise.
std::optional<std::filesystem::path> regular_file_inside(const std::filesystem::path& dir, std::string_view text);

}  // namespace zuvo::workspace
