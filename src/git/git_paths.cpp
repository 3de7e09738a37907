/*
 * Turns path texts into paths under the workspace roots, keeping order and duplicates, so result i
 * belongs to input i.
 */
#include "git/git_paths.hpp"

#include "common/try.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

Result<std::vector<fs::path>> resolve_git_paths(std::span<const fs::path> roots, std::span<const std::string> paths) {
  if (paths.empty()) return fail(CommandError::invalid_input("no paths given"));
  std::vector<fs::path> out;
  out.reserve(paths.size());
  for (const auto& text : paths) {
    auto resolved = workspace::resolve_in_workspace_nofollow(roots, text);
    if (!resolved && resolved.error().kind() == ErrorKind::NotFound) {
      auto normal = TRY(workspace::normalize_absolute_path(text));
      // The resolver gave no path for a missing file, so containment is checked here on the
      // normalized text; otherwise a missing name outside the roots would be accepted.
      if (!workspace::containing_root(roots, normal)) return fail(CommandError::outside_workspace(text));
      resolved = normal;
    }
    if (!resolved) return fail(resolved.error());
    out.push_back(std::move(*resolved));
  }
  // Reached only when every path passed; no partial list is returned.
  return out;
}

fs::path owning_folder(const fs::path& file) { return file.has_relative_path() ? file.parent_path() : file; }

}  // namespace zuvo::git
