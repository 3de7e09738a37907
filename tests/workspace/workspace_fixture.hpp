// A real temporary folder, an App with AppState and a database holding the workspace tables, and
// a way to run a command wrapper as the bridge would.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "state/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "db/database_test_support.hpp"
#include "runtime/app_handle.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

// A private temporary folder under its real path, so answers compare with what the path rule gives.
class TempDir {
 public:
  TempDir() : path_(std::filesystem::canonical(folder_.path())) {}
  ~TempDir() {
    std::error_code ignored;
    // Folders a test made read-only must not keep their contents from being removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  TempFolder folder_;
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) { return file_bytes(path); }

// Every entry below `root` (links not followed) with its kind and content, to show that a failed
// command changed nothing.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    auto key = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      out[key] = "link:" + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      out[key] = "dir";
    } else {
      out[key] = "file:" + read_file(entry.path());
    }
  }
  return out;
}

struct WorkspaceApp {
  TempFolder data;
  std::shared_ptr<App> app = app_with_database(data / "zuvo.db");
  std::shared_ptr<AppState> state = app->state();

  // `data_dir` stands in for the data folder where a test needs a chosen one.
  explicit WorkspaceApp(const std::filesystem::path& data_dir = {}) {
    if (!data_dir.empty()) state->data_dir = data_dir;
  }

  commands::Reply run(std::string name, nlohmann::json args = nlohmann::json::object()) {
    return run_command(app, std::move(name), std::move(args));
  }

  // Opens the workspace and fails the test when that does not work.
  void open(std::initializer_list<std::filesystem::path> roots) {
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& root : roots) paths.push_back(root.string());
    auto answer = run("workspace_open", {{"paths", paths}});
    ASSERT_TRUE(answer.ok) << answer.value.dump();
  }
};

// The kind of a failed reply, "ok" for success, or the plain text of a bridge refusal.
inline std::string outcome(const commands::Reply& reply) {
  if (reply.ok) return "ok";
  if (reply.value.is_string()) return reply.value.get<std::string>();
  return reply.value["kind"].get<std::string>();
}

inline std::string message(const commands::Reply& reply) {
  if (!reply.ok && reply.value.is_string()) return reply.value.get<std::string>();
  if (reply.ok) return reply.value.dump();
  return reply.value["message"].get<std::string>();
}

}  // namespace zuvo::testing
