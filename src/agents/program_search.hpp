// Where agent programs are looked for: PATH first, then the folders their installers use when the
// program was started from a desktop session whose PATH lacks them.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "agents/catalogue.hpp"

namespace zuvo::agents {

// The user's home folder: HOME as it is set; none when unset or empty.
std::optional<std::filesystem::path> home_folder();

// Built afresh at each call, duplicates kept, existence not tested, in this order: the PATH
// entries; under the home folder .local/bin, .cargo/bin, .bun/bin; npm's user prefix
// ($npm_config_prefix/bin, then ~/.npm-global/bin); the vendors' own folders ~/.opencode/bin and
// ~/.claude/local; finally /usr/local/bin.
std::vector<std::filesystem::path> agent_search_dirs();

// The first of the row's program names found in `dirs`, names in order of preference and all
// folders tried for one name before the next name.
std::optional<std::filesystem::path> find_agent_program(const AgentCatalogueEntry& entry,
                                                        const std::vector<std::filesystem::path>& dirs);

}  // namespace zuvo::agents
