// Installing a plugin from a folder (replacing an installed one of the same id), uninstalling one,
// and tidying what a crashed install left behind.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/command_error.hpp"
#include "common/try.hpp"
#include "plugins/copy_folder.hpp"
#include "plugins/listing.hpp"

namespace zuvo::plugins {

// What tests change in an install: the two renames and the copy's open hook.
struct InstallSeams {
  std::function<std::expected<void, int>(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  BeforeCopyOpen before_copy_open;
};

// Validates the source's manifest, copies it into a ".staging-<uuid>" folder and renames that into
// place, the previous version moved aside to ".old-<uuid>" until it is no longer needed.
Result<PluginRecord> install_plugin_folder(std::string_view path, const std::filesystem::path& plugins_dir,
                                           const InstallSeams& seams = {});

// Removes the plugin's folder; a linked plugin goes as a link and its target stays.
Status uninstall_plugin(std::string_view id, const std::filesystem::path& plugins_dir);

// Once at start-up, before any install can run: an ".old-*" whose plugin folder is missing (a crash
// between the two renames) is moved back; every other ".old-*" and every ".staging-*" is removed.
void clean_plugin_leftovers(const std::filesystem::path& plugins_dir);

}  // namespace zuvo::plugins
