#include "extensions/leftovers.hpp"

#include <fstream>
#include <iterator>
#include <vector>

#include "common/json_depth.hpp"
#include "extensions/extension_id.hpp"
#include "extensions/installed.hpp"
#include "extensions/registry_json.hpp"
#include "filesystem/no_replace.hpp"
#include "filesystem/remove_path.hpp"

namespace zuvo::extensions {

namespace fs = std::filesystem;

namespace {

// The folder an ".old-*" install belongs in, from its marker's id.
std::optional<fs::path> home_of(const fs::path& old_install, const fs::path& extensions_dir) {
  std::ifstream in(old_install / kInstallMarker, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), {}};
  auto marker = json_parse_bounded(text);
  if (!marker) return std::nullopt;
  auto id = json_text(*marker, "id");
  if (!id) return std::nullopt;
  ExtensionService lookup;
  lookup.extensions_dir = extensions_dir;
  auto folder = extension_dir(lookup, *id);
  if (!folder) return std::nullopt;
  return *folder;
}

}  // namespace

void clean_install_leftovers(const fs::path& extensions_dir) {
  std::error_code error;
  std::vector<fs::path> entries;
  for (auto it = fs::directory_iterator(extensions_dir, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    entries.push_back(it->path());
  }
  for (const auto& path : entries) {
    std::string name = path.filename().string();
    if (name.starts_with(".download-") || name.starts_with(".staging-") || name.starts_with(".removed-")) {
      (void)filesystem::remove_path(path);
    } else if (name.starts_with(".old-")) {
      auto home = home_of(path, extensions_dir);
      if (home && !fs::exists(fs::symlink_status(*home, error)) && filesystem::rename_no_replace(path, *home)) continue;
      (void)filesystem::remove_path(path);
    }
  }
}

}  // namespace zuvo::extensions
