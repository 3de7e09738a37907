// What follows the open workspace's roots (the file watcher): started for new roots and stopped on
// close, both under its own lock, which workspace_open and workspace_close hold around their change
// of the roots so that what follows always belongs to the roots last set.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/app_handle.hpp"

namespace zuvo::workspace {

class RootsFollower {
 public:
  virtual ~RootsFollower() = default;
  virtual std::unique_lock<std::mutex> lock() = 0;
  // With the lock held: follows `roots` from now on.
  virtual void start(const std::shared_ptr<App>& app, const std::vector<std::filesystem::path>& roots) = 0;
  // With the lock held: follows nothing.
  virtual void stop() = 0;
};

}  // namespace zuvo::workspace
