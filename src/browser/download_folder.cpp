/*
 * Resolves the download folder by falling through three sources in order: the named data folder,
 * the XDG_DOWNLOAD_DIR line of user-dirs.dirs, then Downloads under the home folder.
 */
#include "browser/download_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace zuvo::browser {

namespace fs = std::filesystem;

fs::path download_folder(const fs::path& data_dir, bool data_dir_named) {
  if (data_dir_named) return data_dir / "downloads";
  const char* home_env = std::getenv("HOME");
  fs::path home = home_env ? home_env : "/";
  const char* config_env = std::getenv("XDG_CONFIG_HOME");
  fs::path config = config_env && config_env[0] == '/' ? fs::path(config_env) : home / ".config";
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string line;
  constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
  while (std::getline(dirs, line)) {
    if (!line.starts_with(key) || line.back() != '"') continue;
    // Cuts the key and the closing quote: XDG_DOWNLOAD_DIR="$HOME/Save" leaves $HOME/Save, whose
    // six-character prefix is then swapped for the home path.
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return value;
  }
  return home / "Downloads";
}

}  // namespace zuvo::browser
