/*
 * Turns the requested folders into real paths, records them as recent projects and then switches
 * the workspace over. Steps that can return an error come before the switch, so an early return
 * leaves the follower and the roots alone. Opening and closing hold the follower's lock while they
 * change both.
 */
#include "workspace/workspace_open.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "runtime/app_handle.hpp"
#include "workspace/recent.hpp"

namespace zuvo::workspace {

namespace fs = std::filesystem;

Result<std::vector<fs::path>> canonical_roots(const std::vector<std::string>& paths) {
  if (paths.empty()) return fail(CommandError::invalid_input("a workspace needs at least one folder"));
  std::vector<fs::path> roots;
  for (const auto& text : paths) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(text.c_str(), nullptr), &std::free);
    if (!real) return fail(io_error_at_errno(errno, text));
    fs::path root(real.get());
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) return fail(io_error_at_errno(errno, root));
    if (!S_ISDIR(info.st_mode)) return fail(CommandError::invalid_input("not a folder: " + path_text(root)));
    // Compared after links are resolved, so a link and its target count as one root.
    if (!is_root(roots, root)) roots.push_back(std::move(root));
  }
  return roots;
}

Result<WorkspaceInfo> workspace_open(App& app, WorkspaceState& workspace, db::Database& database,
                                     RootsFollower& follower, const std::vector<std::string>& paths) {
  auto roots = canonical_roots(paths);
  if (!roots) return fail(roots.error());
  // Built now because the roots are moved away further down.
  auto info = workspace_info(*roots);
  {
    // Each root is a recent project of its own, under its own name.
    auto db = database.lock();
    // One time for the whole call, so roots opened together sort as equally recent.
    auto opened = now_ms();
    for (const auto& root : *roots) {
      if (auto recorded = recent_record(*db, path_text(root), workspace_info(Roots(&root, 1)).name, opened); !recorded) {
        return fail(recorded.error());
      }
    }
  }
  // Follower, then roots: what follows always belongs to the roots this call sets.
  auto following = follower.lock();
  // Must come before the next line, which moves the list out of roots.
  follower.start(app.shared_from_this(), *roots);
  workspace.set_roots(std::move(*roots));
  return info;
}

void workspace_close(WorkspaceState& workspace, RootsFollower& follower) {
  // The guard lives to the end of the function, so an open on another thread cannot slip in
  // between the two steps.
  auto following = follower.lock();
  follower.stop();
  workspace.set_roots(std::nullopt);
}

}  // namespace zuvo::workspace
