// The installed plugins as the front end lists them, and the path rules from an id to a plugin's
// folder and files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "common/try.hpp"
#include "plugins/manifest.hpp"

namespace zuvo::plugins {

struct PluginRecord {
  std::string id;
  std::string path;
  std::optional<Manifest> manifest;
  std::optional<std::string> error;
};

// {id, path, manifest, error}, the absent one as null.
void to_json(nlohmann::ordered_json& out, const PluginRecord& record);

// Every folder of the plugins folder (links to folders too) whose name does not begin with ".",
// with its manifest or why it has none, by id in byte order. Never fails.
std::vector<PluginRecord> load_plugins(const std::filesystem::path& plugins_dir);

// The plugins folder joined with a valid id that names a folder there (not made canonical).
Result<std::filesystem::path> plugin_folder(const std::filesystem::path& plugins_dir, std::string_view id);

// The working folder a terminal asked for, when it is in the plugins folder: exactly an installed
// plugin's own folder, or an error for anything else there (the plugins folder itself, a folder
// inside a plugin, a `..` step, a dot-folder). None when `requested` is not in the plugins folder.
Result<std::optional<std::filesystem::path>> plugin_working_folder(const std::filesystem::path& plugins_dir,
                                                                   std::string_view requested);

// The canonical path of an existing file inside the plugin's canonical folder.
Result<std::filesystem::path> plugin_file(const std::filesystem::path& plugins_dir, std::string_view id,
                                          std::string_view relative);

// Whether canonical `path` is `folder` or lies below it, component by component.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace zuvo::plugins
