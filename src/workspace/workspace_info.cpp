/*
 * Builds the display form of a list of roots, their texts plus one joined name, and writes it as
 * JSON.
 */
#include "workspace/workspace_info.hpp"

namespace zuvo::workspace {

WorkspaceInfo workspace_info(Roots roots) {
  WorkspaceInfo info;
  for (const auto& root : roots) {
    info.roots.push_back(path_text(root));
    auto own = root.filename();
    if (!info.name.empty()) info.name += " + ";
    // "/" has no last name, so its full text stands in: /srv/app and / give "app + /".
    info.name += own.empty() ? info.roots.back() : path_text(own);
  }
  return info;
}

void to_json(nlohmann::ordered_json& out, const WorkspaceInfo& info) {
  out = nlohmann::ordered_json::object();
  out["roots"] = info.roots;
  out["name"] = info.name;
}

}  // namespace zuvo::workspace
