// The marketplace's one record: the installed-extensions folder, the registry's base address, the
// icon cache and the install lock. Made once at start-up and shared by reference.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zuvo::extensions {

inline constexpr const char* kDefaultRegistry = "https://open-vsx.org/api";

struct ExtensionService {
  std::filesystem::path extensions_dir;
  std::string base_url;  // never ends in "/"

  std::mutex icon_cache_mutex;
  std::map<std::string, std::string> icon_cache;  // icon URL to data URL

  // Held for a whole install and a whole uninstall.
  std::mutex install_lock;
};

// `configured` is ZUVO_OPENVSX_URL as read at start-up: used unchanged unless unset or blank (then
// the public registry); trailing slashes removed.
std::string registry_base_url(const std::optional<std::string>& configured);

// The record for a data folder, the registry address read from the environment once.
void init_extension_service(ExtensionService& service, const std::filesystem::path& data_dir);

}  // namespace zuvo::extensions
