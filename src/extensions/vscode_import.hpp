// The extensions another editor has installed under ~/.vscode/extensions, for import.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::extensions {

using IdVersion = std::pair<std::string, std::string>;

// From extensions.json when it is a JSON array, else from the folder names "{id}-{version}";
// sorted by Unicode-lower-cased id, repeats (ASCII case ignored) dropped. `home` is
// $ZUVO_VSCODE_HOME, else $HOME; none gives none.
std::vector<IdVersion> vscode_installed_list(const std::optional<std::filesystem::path>& home);

// The home folder from the environment, read on each call.
std::optional<std::filesystem::path> vscode_home_from_env();

}  // namespace zuvo::extensions
