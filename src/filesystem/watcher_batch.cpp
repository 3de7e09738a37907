#include "filesystem/watcher_batch.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "workspace/paths.hpp"

namespace zuvo::filesystem {

namespace {

constexpr std::string_view kTempSuffix = ".zuvo-tmp";
constexpr std::array<std::string_view, 13> kGeneratedFolders = {
    "node_modules", "target", "dist", "build", "out", ".next", ".nuxt", ".svelte-kit", ".turbo", ".parcel-cache",
    ".gradle", "__pycache__", ".venv"};
constexpr std::array<std::string_view, 3> kQuietGitFolders = {"objects", "logs", "lfs"};

bool is_lock_file(const std::string& name) {
  auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && std::string_view(name).substr(dot + 1) == "lock";
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void to_json(nlohmann::json& out, const FsChanged& changed) {
  out = {{"paths", changed.paths}, {"gitChanged", changed.git_changed}, {"overflow", changed.overflow}};
}

void ChangeBatch::add(const WatchMessage& message) {
  if (message.error) {
    overflow_ = true;
    return;
  }
  if (message.rescan) overflow_ = true;
  if (message.kind == ChangeKind::Access) return;
  for (const auto& path : message.paths) add_path(path);
}

void ChangeBatch::add_path(const std::filesystem::path& path) {
  if (path.filename().native().ends_with(kTempSuffix)) return;

  // The deepest root holding the path; the whole path stands when none does.
  const std::filesystem::path* root = nullptr;
  std::size_t root_depth = 0;
  for (const auto& candidate : roots_) {
    if (!workspace::path_is_inside(path, candidate)) continue;
    std::size_t depth = std::distance(candidate.begin(), candidate.end());
    if (!root || depth > root_depth) root = &candidate, root_depth = depth;
  }
  std::vector<std::string> relative;
  std::size_t skipped = 0;
  for (const auto& component : path) {
    if (root && skipped++ < root_depth) continue;
    if (!component.empty()) relative.push_back(component.native());
  }

  auto git = std::find(relative.begin(), relative.end(), ".git");
  if (git != relative.end()) {
    bool quiet = is_lock_file(relative.back()) || (git + 1 != relative.end() && one_of(kQuietGitFolders, *(git + 1)));
    if (!quiet) git_changed_ = true;
    return;
  }

  if (relative.size() >= 2) {
    for (std::size_t i = 0; i + 1 < relative.size(); ++i) {
      if (!one_of(kGeneratedFolders, relative[i])) continue;
      std::filesystem::path folder = root ? *root : std::filesystem::path();
      for (std::size_t j = 0; j <= i; ++j) folder /= relative[j];
      auto [group, inserted] = groups_.try_emplace(folder, std::set<std::filesystem::path>{});
      if (group->second) {
        group->second->insert(path);
        if (group->second->size() > kMaxGroupPaths) group->second.reset();
      }
      return;
    }
  }

  if (paths_.size() >= kMaxBatchPaths) {
    overflow_ = true;
    return;
  }
  paths_.insert(path);
}

std::optional<FsChanged> ChangeBatch::flush() {
  for (const auto& [folder, group] : groups_) {
    if (group && group->size() + paths_.size() <= kMaxBatchPaths) {
      paths_.insert(group->begin(), group->end());
    } else {
      paths_.insert(folder);
    }
  }
  groups_.clear();
  if (paths_.empty() && !git_changed_ && !overflow_) return std::nullopt;
  FsChanged changed;
  changed.paths.reserve(paths_.size());
  for (const auto& path : paths_) changed.paths.push_back(workspace::path_text(path));
  changed.git_changed = git_changed_;
  changed.overflow = overflow_;
  return changed;
}

}  // namespace zuvo::filesystem
