// The argument that lets Claude Code read the files a user hands to agents.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::chat_files {

// The store folder, "chats/files" in the data folder.
std::filesystem::path chat_file_store_dir(const std::filesystem::path& data_dir);

// For "claude": makes sure the store folder exists and answers "--add-dir=<folder>". Any other
// agent, or a folder that cannot be made: nothing.
std::vector<std::string> chat_files_add_dir_args(const std::filesystem::path& data_dir, std::string_view agent_id);

}  // namespace zuvo::chat_files
