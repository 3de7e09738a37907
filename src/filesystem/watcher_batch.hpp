// What one burst of file-system changes gathers before the watcher reports it: listed paths (at
// most 500), changes inside generated folders grouped per folder, whether a repository's state
// changed, and whether the list is known to be incomplete.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::filesystem {

enum class ChangeKind { Access, Create, Modify, Remove, Rename, Other };

// One message of the platform watcher: a change with its absolute paths, or an error.
struct WatchMessage {
  ChangeKind kind = ChangeKind::Other;
  std::vector<std::filesystem::path> paths;
  bool rescan = false;  // events were lost
  bool error = false;
};

// The payload of "fs-changed".
struct FsChanged {
  std::vector<std::string> paths;
  bool git_changed = false;
  bool overflow = false;
};
void to_json(nlohmann::json& out, const FsChanged& changed);

inline constexpr std::size_t kMaxBatchPaths = 500;
inline constexpr std::size_t kMaxGroupPaths = 50;

class ChangeBatch {
 public:
  explicit ChangeBatch(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}

  void add(const WatchMessage& message);
  // The burst's payload; nothing when it holds no path and neither flag.
  std::optional<FsChanged> flush();

 private:
  void add_path(const std::filesystem::path& path);

  std::vector<std::filesystem::path> roots_;
  std::set<std::filesystem::path> paths_;
  // A generated folder's changed paths, or nothing once more than 50 changed ("collapsed").
  std::map<std::filesystem::path, std::optional<std::set<std::filesystem::path>>> groups_;
  bool git_changed_ = false;
  bool overflow_ = false;
};

}  // namespace zuvo::filesystem
