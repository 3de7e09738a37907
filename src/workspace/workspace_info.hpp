// WorkspaceInfo: the open workspace as the front end shows it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "workspace/paths.hpp"

namespace zuvo::workspace {

struct WorkspaceInfo {
  std::vector<std::string> roots;
  // Each root's own folder name ("/" for the file system's root), joined with " + ".
  std::string name;
};

WorkspaceInfo workspace_info(Roots roots);
void to_json(nlohmann::ordered_json& out, const WorkspaceInfo& info);

}  // namespace zuvo::workspace
