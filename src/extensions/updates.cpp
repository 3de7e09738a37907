/*
 * Walks the installed list, asks the registry about one extension at a time and reports those
 * whose registry version compares higher.
 */
#include "extensions/updates.hpp"

#include "extensions/installed.hpp"
#include "extensions/registry_json.hpp"
#include "extensions/registry_record.hpp"
#include "extensions/versions.hpp"

namespace zuvo::extensions {

nlohmann::ordered_json extension_updates(const ExtensionService& service) {
  nlohmann::ordered_json updates = nlohmann::ordered_json::array();
  for (const auto& extension : installed_extensions(service)) {
    auto record = fetch_extension_meta(service, extension.id, std::nullopt);
    if (!record) continue;
    auto latest = json_text(*record, "version");
    if (!latest || latest->empty()) continue;
    // An equal or older registry version is no update: 1.3.0-beta installed against 1.2.9 in the
    // registry adds nothing.
    if (compare_versions(*latest, extension.version) > 0) {
      updates.push_back({{"id", extension.id}, {"current", extension.version}, {"latest", *latest}});
    }
  }
  return updates;
}

}  // namespace zuvo::extensions
