// The open workspace's roots: copied under the read lock, replaced under the write lock. Empty when
// no workspace is open.
#pragma once

#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "common/command_error.hpp"

namespace zuvo::workspace {

enum class WorkspaceTrust { Trusted, Restricted, Undecided };

class WorkspaceState {
 public:
  std::optional<std::vector<std::filesystem::path>> roots() const;
  // The roots, or NoWorkspace.
  Result<std::vector<std::filesystem::path>> require_roots() const;
  // Replaces the roots (nullopt closes the workspace); nothing else.
  void set_roots(std::optional<std::vector<std::filesystem::path>> roots);

 private:
  mutable std::shared_mutex lock_;
  std::optional<std::vector<std::filesystem::path>> roots_;
};

}  // namespace zuvo::workspace
