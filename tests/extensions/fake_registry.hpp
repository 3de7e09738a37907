// The fake registry of tests/fixtures/registry on a port of its own, with its request log, and an
// ExtensionService pointed at it with its own installed-extensions folder.
#pragma once

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensions/service.hpp"
#include "platform/spawn.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::testing {

class FakeRegistry {
 public:
  FakeRegistry() {
    script(nlohmann::json::object());
    platform::PipedSpawnRequest request{
        .program = "python3",
        .path = "/usr/bin/python3",
        .args = {ZUVO_SOURCE_DIR "/tests/fixtures/registry/fake_registry.py", "--script", script_path().string(),
                 "--log", log_path().string()},
        .env = platform::current_environment(),
        .pipe_stdin = false,
        .pipe_stderr = false,
    };
    auto child = platform::spawn_piped(request);
    if (!child) throw std::runtime_error("could not start the fake registry");
    child_ = std::move(*child);
    std::string line;
    char c = 0;
    while (::read(child_.stdout_fd.get(), &c, 1) == 1 && c != '\n') line += c;
    if (!line.starts_with("PORT ")) throw std::runtime_error("the fake registry did not start: " + line);
    origin_ = "http://127.0.0.1:" + line.substr(5);
    service.extensions_dir = folder_.path() / "data" / "extensions";
    service.base_url = api();
  }
  ~FakeRegistry() {
    platform::kill_session_tree(child_.pid);
    platform::wait_child_exit(child_.pid);
    platform::reap_child(child_.pid);
  }
  FakeRegistry(const FakeRegistry&) = delete;
  FakeRegistry& operator=(const FakeRegistry&) = delete;

  std::string api() const { return origin_ + "/api"; }
  const std::string& origin() const { return origin_; }
  const std::filesystem::path& scratch() const { return folder_.path(); }

  // Replaces the routes: {"/path?query": [reply, ...]}.
  void script(const nlohmann::json& routes) {
    std::ofstream(script_path()) << nlohmann::json{{"routes", routes}}.dump();
  }

  // Every request so far, in order of arrival.
  std::vector<nlohmann::json> requests() const {
    std::ifstream in(log_path());
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    }
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& request : requests()) out.push_back(request["path"]);
    return out;
  }

  extensions::ExtensionService service;

 private:
  std::filesystem::path script_path() const { return folder_.path() / "script.json"; }
  std::filesystem::path log_path() const { return folder_.path() / "log.jsonl"; }

  TempFolder folder_;
  platform::PipedChild child_;
  std::string origin_;
};

}  // namespace zuvo::testing
