// The fake registry of tests/fixtures/registry on a port of its own, with its request log, and an
// ExtensionService pointed at it with its own installed-extensions folder.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extensions/service.hpp"
#include "support/python_peer.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::testing {

class FakeRegistry {
 public:
  FakeRegistry()
      // The script is written before the peer first reads it.
      : peer_((script(nlohmann::json::object()), ZUVO_SOURCE_DIR + "/tests/fixtures/registry/fake_registry.py"),
              {"--script", script_path().string(), "--log", log_path().string()}, "the fake registry"),
        origin_("http://127.0.0.1:" + peer_.port()) {
    service.extensions_dir = folder_.path() / "data" / "extensions";
    service.base_url = api();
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
    return read_request_log(log_path());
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
  PythonPeer peer_;
  std::string origin_;
};

}  // namespace zuvo::testing
