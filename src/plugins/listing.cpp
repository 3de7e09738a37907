/*
 * Lists the plugins folder and resolves ids and paths to places inside it. plugin_folder is the
 * gate for a single plugin: the working-folder and file lookups both go through it, so they share
 * its id rule and its test that the folder exists. Nothing is cached, so each call sees the disk
 * as it is then.
 */
#include "plugins/listing.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "plugins/text_rules.hpp"

namespace zuvo::plugins {

namespace {

// Follows links, so a linked plugin folder counts; a failed stat reads as no folder.
bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const PluginRecord& record) {
  out = nlohmann::ordered_json::object();
  out["id"] = record.id;
  out["path"] = record.path;
  out["manifest"] = record.manifest ? nlohmann::ordered_json(*record.manifest) : nlohmann::ordered_json(nullptr);
  out["error"] = record.error ? nlohmann::ordered_json(*record.error) : nlohmann::ordered_json(nullptr);
}

std::vector<PluginRecord> load_plugins(const std::filesystem::path& plugins_dir) {
  std::vector<PluginRecord> records;
  std::error_code error;
  std::filesystem::directory_iterator entries(plugins_dir, error);
  if (error) return records;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    // An error partway ends the walk and keeps the records found so far.
    if (error) break;
    const auto path = it->path();
    if (!is_folder(path)) continue;
    auto name = repair_utf8(path.filename().string());
    if (name.starts_with('.')) continue;
    // Exactly one of the two empty fields is filled below. A folder "hello" whose manifest says
    // "acme.hello" is still listed, as "hello" with an error and no manifest.
    PluginRecord record{name, repair_utf8(path.string()), std::nullopt, std::nullopt};
    auto manifest = read_manifest(path);
    if (!manifest) {
      record.error = manifest.error().message();
    } else if (manifest->id != name) {
      record.error = "the folder is named " + name + " but the manifest's id is " + manifest->id;
    } else {
      record.manifest = std::move(*manifest);
    }
    records.push_back(std::move(record));
  }
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return records;
}

Result<std::filesystem::path> plugin_folder(const std::filesystem::path& plugins_dir, std::string_view id) {
  // Checked before the join, because joining an absolute path would discard `plugins_dir`.
  if (!is_plugin_id(id)) return fail(CommandError::invalid_input(quoted_text(id) + " is not a plugin id"));
  auto folder = plugins_dir / std::string(id);
  if (!is_folder(folder)) return fail(CommandError::not_found("plugin " + std::string(id)));
  return folder;
}

Result<std::optional<std::filesystem::path>> plugin_working_folder(const std::filesystem::path& plugins_dir,
                                                                   std::string_view requested) {
  std::filesystem::path path(requested);
  // Otherwise the empty last component of "/plugins/acme/" would count as a second step below the
  // plugins folder.
  if (!path.has_filename()) path = path.parent_path();  // a trailing "/"
  if (!path.is_absolute() || !plugins_dir.is_absolute() || !is_inside(path, plugins_dir)) return std::nullopt;
  // Skips the components shared with the plugins folder, which is_inside has just shown to be
  // there. For "/data/plugins" and "/data/plugins/acme" the step lands on "acme" and the one after
  // is the end; the plugins folder itself gives the end at once.
  auto step = std::next(path.begin(), std::distance(plugins_dir.begin(), plugins_dir.end()));
  if (step == path.end() || std::next(step) != path.end()) {
    return fail(CommandError::invalid_input(quoted_text(requested) + " is not the folder of an installed plugin"));
  }
  return TRY(plugin_folder(plugins_dir, step->string()));
}

Result<std::filesystem::path> plugin_file(const std::filesystem::path& plugins_dir, std::string_view id,
                                          std::string_view relative) {
  auto folder = TRY(plugin_folder(plugins_dir, id));
  TRY(check_relative_path(relative));
  // One answer covers a path that does not resolve, one that leaves the plugin through a link and
  // one that names a folder.
  auto missing = [&] { return fail(CommandError::not_found(std::string(relative) + " in plugin " + std::string(id))); };
  std::error_code error;
  auto candidate = std::filesystem::canonical(join_relative(folder, relative), error);
  if (error) return missing();
  // The folder is resolved as well, since the files of a linked plugin resolve to the link's
  // target and would otherwise seem to lie outside.
  auto canonical_folder = std::filesystem::canonical(folder, error);
  if (error) return fail(CommandError::io(error));
  struct stat info {};
  if (!is_inside(candidate, canonical_folder) || ::stat(candidate.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    return missing();
  }
  return candidate;
}

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // All of the folder's components must match: "/a/b" holds "/a/b/c" but not "/a/bc". `folder`
  // must not end in a slash, as that adds an empty component that matches nothing below it.
  auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

}  // namespace zuvo::plugins
