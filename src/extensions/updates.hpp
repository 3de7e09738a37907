// Installed extensions with a newer version in the registry, and the other editor's installed list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensions/service.hpp"

namespace zuvo::extensions {

// [{"id", "current", "latest"}] in the installed list's order; lookups that fail are left out.
nlohmann::ordered_json extension_updates(const ExtensionService& service);

}  // namespace zuvo::extensions
