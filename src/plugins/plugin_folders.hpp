// Where plugins and the user's skills live: fixed at start-up, created by the first install.
#pragma once

#include <filesystem>

namespace zuvo::plugins {

struct PluginFolders {
  std::filesystem::path plugins_dir;
  std::filesystem::path skills_dir;

  static PluginFolders in_data_folder(const std::filesystem::path& data_dir) {
    return {data_dir / "plugins", data_dir / "skills"};
  }
};

}  // namespace zuvo::plugins
