// Operations on an entry as a page names it: the path rule against the workspace's roots first,
// then the disk. Each blocks; callers run it off the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "filesystem/list_dir.hpp"
#include "filesystem/text_file.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

// Reads a file (a link inside the workspace reads its target) through open_in_workspace.
Result<TextFile> read_text_at(workspace::Roots roots, std::string_view path);
// The FileStat of an entry (a link inside the workspace gives its target's), from its descriptor.
Result<FileStat> stat_at(workspace::Roots roots, std::string_view path);
// The entries of a folder opened through open_in_workspace.
Result<std::vector<FolderEntry>> list_dir_at(workspace::Roots roots, std::string_view path);

// Writes an existing entry (a link writes its target), else a new file under a real parent.
Result<FileStat> write_text_at(workspace::Roots roots, std::string_view path, std::string_view content,
                               TextEncoding encoding, std::optional<std::uint64_t> expected_mtime_ms);

// Renames the entry itself (a link, not its target); answers the new path.
Result<std::filesystem::path> rename_at(workspace::Roots roots, std::string_view path, const std::string& new_name);

// Moves the entry (a link, not its target) to the trash, or removes it for good; a root is refused
// with "cannot delete a workspace root". Answers the path that went.
Result<std::filesystem::path> delete_at(workspace::Roots roots, std::string_view path, bool permanent);

}  // namespace zuvo::filesystem
