// A real extension for the install benches: the material-icon-theme package that scripts/setup puts
// under tests/peers (1,256 small SVG icons and their theme file), re-rooted under extension/ as a
// registry package holds it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/archive/zip_builder.hpp"

namespace zuvo::bench {

inline std::filesystem::path material_icon_theme_folder() {
  return std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/peers/node_modules/material-icon-theme";
}

// Its files as package entries, or none when the peers are not installed.
inline std::vector<testing::ZipEntry> material_icon_theme_entries() {
  std::vector<testing::ZipEntry> entries;
  auto root = material_icon_theme_folder();
  std::error_code error;
  if (!std::filesystem::is_regular_file(root / "package.json", error)) return entries;
  entries.push_back({"extension.vsixmanifest", "<PackageManifest/>"});
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    entries.push_back({"extension/" + item.path().lexically_relative(root).generic_string(),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  return entries;
}

}  // namespace zuvo::bench
