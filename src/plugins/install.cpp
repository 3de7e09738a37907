/*
 * Puts a plugin in place by renames within the plugins folder, so the plugin's final name never
 * shows a half-copied folder. An install checks the manifest, copies to staging, moves an existing
 * version aside and renames staging to the id; a failed step cleans up what came before it. The
 * start-up cleanup goes by the same two name prefixes, so running it during an install would
 * delete that install's staging folder.
 */
#include "plugins/install.hpp"

#include <sys/stat.h>

#include "filesystem/no_replace.hpp"
#include "filesystem/remove_path.hpp"
#include "platform/random.hpp"
#include "plugins/manifest.hpp"
#include "plugins/text_rules.hpp"

namespace zuvo::plugins {

namespace {

constexpr std::string_view kStagingPrefix = ".staging-";
constexpr std::string_view kOldPrefix = ".old-";

// A version-4 UUID in its hyphenated form.
std::string fresh_uuid() {
  auto hex = platform::random_uuid_hex();
  // Cuts at 8, 12, 16 and 20 give groups of 8, 4, 4, 4 and the rest, which is 12 for 32 digits.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20);
}

// Follows links, so a link whose target is gone counts as absent, as does a path that stat cannot
// reach.
bool exists_following(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// For cleanup after the outcome is settled: a failed removal must not replace the result being
// returned.
void remove_quietly(const std::filesystem::path& path) { (void)filesystem::remove_path(path); }

CommandError io_errno(int error) { return CommandError::io(std::error_code(error, std::generic_category())); }

}  // namespace

Result<PluginRecord> install_plugin_folder(std::string_view path, const std::filesystem::path& plugins_dir,
                                           const InstallSeams& seams) {
  auto rename = seams.rename ? seams.rename : filesystem::rename_no_replace;
  std::error_code error;
  auto source = path.empty() ? std::filesystem::path() : std::filesystem::canonical(std::string(path), error);
  if (path.empty() || error) return fail(CommandError::not_found(std::string(path)));
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail(CommandError::invalid_input("choose the plugin's folder (the one with zuvoforge-plugin.json)"));
  }
  // Read before anything is created, so a source with a faulty manifest leaves no trace on disk.
  auto manifest = TRY(read_manifest(source));
  std::filesystem::create_directories(plugins_dir, error);
  if (error) return fail(CommandError::io(error));
  // Resolving needs the folder to exist, hence after its creation; is_inside compares components
  // and would miss a link on either side.
  auto plugins = std::filesystem::canonical(plugins_dir, error);
  if (error) return fail(CommandError::io(error));
  if (is_inside(source, plugins)) return fail(CommandError::invalid_input("this folder is already in ZUVOFORGE's plugins"));

  auto staging = plugins / (std::string(kStagingPrefix) + fresh_uuid());
  if (auto copied = copy_plugin_folder(source, staging, seams.before_copy_open); !copied) {
    remove_quietly(staging);
    return fail(copied.error());
  }
  auto target = plugins / manifest.id;
  auto old = plugins / (std::string(kOldPrefix) + fresh_uuid());
  bool replaced = false;
  if (exists_following(target)) {
    // The default rename does not replace, so the installed version has to leave the name first.
    if (auto moved = rename(target, old); !moved) {
      remove_quietly(staging);
      return fail(io_errno(moved.error()));
    }
    replaced = true;
  }
  if (auto placed = rename(staging, target); !placed) {
    // If putting the old version back fails too, its ".old-" folder stays for the start-up cleanup
    // to restore.
    if (replaced) (void)rename(old, target);
    remove_quietly(staging);
    return fail(io_errno(placed.error()));
  }
  if (replaced) remove_quietly(old);
  // Braced values are evaluated left to right, so the id is copied before the manifest is moved
  // from.
  return PluginRecord{manifest.id, target.string(), std::move(manifest), std::nullopt};
}

Status uninstall_plugin(std::string_view id, const std::filesystem::path& plugins_dir) {
  auto folder = TRY(plugin_folder(plugins_dir, id));
  return filesystem::remove_path(folder);
}

void clean_plugin_leftovers(const std::filesystem::path& plugins_dir) {
  std::error_code error;
  // Collected first, because changing a directory while iterating it leaves open which entries are
  // seen.
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(plugins_dir, error), end; !error && it != end; it.increment(error)) {
    auto name = it->path().filename().string();
    if (name.starts_with(kStagingPrefix) || name.starts_with(kOldPrefix)) leftovers.push_back(it->path());
  }
  for (const auto& leftover : leftovers) {
    auto name = leftover.filename().string();
    if (name.starts_with(kOldPrefix)) {
      // The ".old-" name holds just a UUID, so the id to restore to comes from the manifest
      // inside.
      auto manifest = read_manifest(leftover);
      if (manifest && is_plugin_id(manifest->id) && !exists_following(plugins_dir / manifest->id)) {
        if (filesystem::rename_no_replace(leftover, plugins_dir / manifest->id)) continue;
      }
    }
    remove_quietly(leftover);
  }
}

}  // namespace zuvo::plugins
