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

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "commands/dispatcher.hpp"

namespace zuvo::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-ws-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    // The real path, so that answers compare with what the path rule gives.
    path_ = std::filesystem::canonical(made);
  }
  ~TempDir() {
    std::error_code ignored;
    // Read-only folders left by a test must not keep their contents alive.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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

inline constexpr std::string_view kWorkspaceTables = R"sql(
CREATE TABLE recent_projects (path TEXT PRIMARY KEY, name TEXT NOT NULL, last_opened_ms INTEGER NOT NULL,
                              pinned INTEGER NOT NULL DEFAULT 0);
CREATE TABLE workspace_sessions (path TEXT PRIMARY KEY, state TEXT NOT NULL, updated_ms INTEGER NOT NULL);
CREATE TABLE workspace_trust (path TEXT PRIMARY KEY, trusted INTEGER NOT NULL, updated_ms INTEGER NOT NULL);
CREATE TABLE audit_log (id INTEGER PRIMARY KEY AUTOINCREMENT, ts_ms INTEGER NOT NULL, actor TEXT NOT NULL,
                        action TEXT NOT NULL, target TEXT, detail TEXT);
)sql";

struct WorkspaceApp {
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();

  explicit WorkspaceApp(const std::filesystem::path& data_dir = {}) {
    auto connection = db::Connection::open_memory();
    EXPECT_TRUE(connection.has_value());
    EXPECT_TRUE(connection->exec(kWorkspaceTables).has_value());
    state->db = std::make_shared<db::Database>(std::move(*connection));
    state->data_dir = data_dir;
    app->manage(state);
  }

  commands::Reply run(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    for (const auto& binding : commands::all_bindings()) {
      if (binding.name == name) {
        commands::Invocation invocation{std::string(name), std::move(args), std::nullopt, {}};
        return commands::Dispatcher::run_handler(app, binding.handler, invocation);
      }
    }
    ADD_FAILURE() << "no wrapper for " << name;
    return commands::Reply::plain_failure("unbound");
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
