// The walkers that listings and search use: one per workspace root, with the include and exclude
// globs of the caller and an entry filter that drops every entry named ".git".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "indexing/walker.hpp"

namespace zuvo::indexing {

// The filter that root_walker installs: drops ".git" folders and files wherever they stand.
bool drop_git_entries(const WalkItem& entry);

// A walker for one root, not yet started; InvalidInput for a glob that does not compile.
Result<Walker> root_walker(const std::filesystem::path& root, const std::vector<std::string>& include_globs,
                           const std::vector<std::string>& exclude_globs);

// One walker per root in root order, or the first root_walker error.
Result<std::vector<Walker>> workspace_walker(const std::vector<std::filesystem::path>& roots,
                                             const std::vector<std::string>& include_globs,
                                             const std::vector<std::string>& exclude_globs);

}  // namespace zuvo::indexing
