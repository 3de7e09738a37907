// The newest files of the user's usual folders, offered to a chat as attachments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::chat_files {

struct RecentFile {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t modified_ms = 0;  // 0 for a time before 1970
  std::string folder;             // the label of the folder it was found in
};
nlohmann::ordered_json to_json(const RecentFile& file);

struct UserFolder {
  std::string label;
  std::filesystem::path path;
};

// Absent: 30; 0: 1; above 200: 200.
std::size_t recent_files_limit(std::optional<std::uint64_t> limit);
// "Label=/path|Label=/path" as `ZUVO_USER_FOLDERS` gives it; entries without '=' are skipped.
std::vector<UserFolder> user_folders_from(std::string_view value);
// `ZUVO_USER_FOLDERS` when set, else the XDG user folders: Downloads, Desktop, Screenshots
// (Pictures/Screenshots), Documents, Pictures, Videos.
std::vector<UserFolder> user_folders();
// The plain files directly inside `folders` (no links, folders, pipes, sockets or devices, no
// partial downloads or lock files), newest first, cut to `limit`. Never fails.
std::vector<RecentFile> recent_files_in(const std::vector<UserFolder>& folders, std::size_t limit);
std::vector<RecentFile> recent_user_files(std::size_t limit);

}  // namespace zuvo::chat_files
