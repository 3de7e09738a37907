/*
 * Builds the store folder path under the data folder and, for the one agent id it knows, creates
 * that folder and returns the argument naming it.
 */
#include "chat_files/add_dir_args.hpp"

#include <system_error>

namespace zuvo::chat_files {

std::filesystem::path chat_file_store_dir(const std::filesystem::path& data_dir) {
  return data_dir / "chats" / "files";
}

std::vector<std::string> chat_files_add_dir_args(const std::filesystem::path& data_dir, std::string_view agent_id) {
  if (agent_id != "claude") return {};
  auto folder = chat_file_store_dir(data_dir);
  std::error_code error;
  // An existing folder is no error here, so repeated calls give the same argument.
  std::filesystem::create_directories(folder, error);
  if (error) return {};
  return {"--add-dir=" + folder.string()};
}

}  // namespace zuvo::chat_files
