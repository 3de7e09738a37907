#include "workspace/workspace_open.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "app/app_handle.hpp"
#include "filesystem/watcher_slot.hpp"
#include "workspace/recent.hpp"

namespace zuvo::workspace {

namespace fs = std::filesystem;

Result<std::vector<fs::path>> canonical_roots(const std::vector<std::string>& paths) {
  if (paths.empty()) return fail(CommandError::invalid_input("a workspace needs at least one folder"));
  std::vector<fs::path> roots;
  for (const auto& text : paths) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(text.c_str(), nullptr), &std::free);
    if (!real) return fail(io_error_at_errno(errno, text));
    fs::path root(real.get());
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) return fail(io_error_at_errno(errno, root));
    if (!S_ISDIR(info.st_mode)) return fail(CommandError::invalid_input("not a folder: " + path_text(root)));
    if (!is_root(roots, root)) roots.push_back(std::move(root));
  }
  return roots;
}

Result<WorkspaceInfo> workspace_open(App& app, AppState& state, const std::vector<std::string>& paths) {
  auto roots = canonical_roots(paths);
  if (!roots) return fail(roots.error());
  auto info = workspace_info(*roots);
  {
    // Each root is a recent project of its own, under its own name.
    auto db = state.db->lock();
    auto opened = now_ms();
    for (const auto& root : *roots) {
      if (auto recorded = recent_record(*db, path_text(root), workspace_info(Roots(&root, 1)).name, opened); !recorded) {
        return fail(recorded.error());
      }
    }
  }
  // Watcher slot, then roots: the running watcher always belongs to the roots this call sets.
  auto slot = state.watcher_slot.lock();
  state.watcher_slot.start(app.shared_from_this(), *roots);
  set_workspace_roots(state, std::move(*roots));
  return info;
}

void workspace_close(App&, AppState& state) {
  auto slot = state.watcher_slot.lock();
  state.watcher_slot.stop();
  set_workspace_roots(state, std::nullopt);
}

}  // namespace zuvo::workspace
