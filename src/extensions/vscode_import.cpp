/*
 * Lists what another editor has installed, preferring its extensions.json and reading folder names
 * only when that file cannot be used. Both sources yield pairs of id and version, which are then
 * sorted by lower-cased id and stripped of repeats. A missing file or folder leads to an empty
 * list, not an error.
 */
#include "extensions/vscode_import.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "extensions/extension_id.hpp"
#include "extensions/registry_json.hpp"

namespace zuvo::extensions {

namespace fs = std::filesystem;

namespace {

// nullopt sends the caller on to the folder names, while an empty array is a valid answer of no
// extensions. Elements without an id are skipped; a missing version becomes empty text.
std::optional<std::vector<IdVersion>> from_list_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), {}};
  auto parsed = json_parse_bounded(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<IdVersion> pairs;
  for (const auto& element : *parsed) {
    auto id = json_text_at(element, "/identifier/id");
    if (!id) continue;
    pairs.emplace_back(*id, json_text(element, "version").value_or(""));
  }
  return pairs;
}

std::optional<IdVersion> from_folder_name(const std::string& name) {
  // The last dash divides the name, so dashes further left stay in the id: "my-pub.tool-1.2.0"
  // gives "my-pub.tool" and "1.2.0".
  auto dash = name.rfind('-');
  if (dash == std::string::npos) return std::nullopt;
  std::string id = name.substr(0, dash);
  std::string version = name.substr(dash + 1);
  if (!split_extension_id(id) || version.empty() || version[0] < '0' || version[0] > '9') return std::nullopt;
  return IdVersion{id, version};
}

std::vector<IdVersion> from_folder(const fs::path& folder) {
  std::vector<IdVersion> pairs;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return pairs;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    // A failure part-way ends the walk and keeps the pairs read so far.
    if (error) break;
    if (auto pair = from_folder_name(repair_utf8(it->path().filename().string()))) pairs.push_back(std::move(*pair));
  }
  return pairs;
}

}  // namespace

std::optional<fs::path> vscode_home_from_env() {
  for (const char* name : {"ZUVO_VSCODE_HOME", "HOME"}) {
    if (const char* value = std::getenv(name)) return fs::path(value);
  }
  return std::nullopt;
}

std::vector<IdVersion> vscode_installed_list(const std::optional<fs::path>& home) {
  if (!home) return {};
  fs::path folder = *home / ".vscode" / "extensions";
  auto listed = from_list_file(folder / "extensions.json");
  auto pairs = listed ? std::move(*listed) : from_folder(folder);
  std::vector<std::pair<std::string, IdVersion>> keyed;
  for (auto& pair : pairs) keyed.emplace_back(unicode_lower(pair.first), std::move(pair));
  // Ids that differ only in ASCII case share a key and so come together; the stable sort keeps
  // their listed order, which makes the first one listed the one kept.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<IdVersion> kept;
  for (auto& [key, pair] : keyed) {
    if (!kept.empty() && ascii_iequal(kept.back().first, pair.first)) continue;
    kept.push_back(std::move(pair));
  }
  return kept;
}

}  // namespace zuvo::extensions
