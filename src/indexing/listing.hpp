// The workspace's file and folder listings for the front end's pickers: a fresh walk under the
// ignore rules on every call, capped, in walk order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "indexing/walker.hpp"

namespace zuvo::indexing {

struct FileList {
  std::vector<std::string> files;
  bool truncated = false;
};

struct FolderList {
  std::vector<std::string> folders;
  bool truncated = false;
};

inline constexpr std::uint64_t kDefaultFileLimit = 50000;
inline constexpr std::uint64_t kMaxFileLimit = 500000;
inline constexpr std::size_t kFolderLimit = 5000;
inline constexpr std::size_t kFolderDepth = 3;

// Absent: 50000; 0 counts as 1; above 500000: 500000.
std::uint64_t effective_file_limit(std::optional<std::uint64_t> limit);

// Plain files of every root, stopping at the first file past `limit`.
Result<FileList> list_files(const std::vector<std::filesystem::path>& roots, std::uint64_t limit);

// Drops names beginning with "." and the package and build folders (case-sensitive); keeps the root.
bool list_walk_filter(const WalkItem& entry);

// Folders down to three levels below each root (never the roots), at most 5000.
Result<FolderList> list_folders(const std::vector<std::filesystem::path>& roots);

void to_json(nlohmann::ordered_json& out, const FileList& list);
void to_json(nlohmann::ordered_json& out, const FolderList& list);

}  // namespace zuvo::indexing
