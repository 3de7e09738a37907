// The fake GitHub of tests/fixtures/github on a port of its own, with the program's two GitHub
// addresses pointed at it for the life of the object, and its request log readable.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/python_peer.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::testing {

class FakeGitHub {
 public:
  FakeGitHub()
      // The script is written before the peer first reads it.
      : peer_((script(nlohmann::json::object()), ZUVO_SOURCE_DIR + "/tests/fixtures/github/fake_github.py"),
              {"--script", script_path().string(), "--log", log_path().string()}, "the fake GitHub"),
        url_("http://127.0.0.1:" + peer_.port()) {
    api_.emplace("ZUVO_GITHUB_API_URL", url_.c_str());
    web_.emplace("ZUVO_GITHUB_WEB_URL", url_.c_str());
  }
  FakeGitHub(const FakeGitHub&) = delete;
  FakeGitHub& operator=(const FakeGitHub&) = delete;

  const std::string& url() const { return url_; }

  // Replaces the routes: {"METHOD /path": [reply, ...]}; read again on every request.
  void script(const nlohmann::json& routes) {
    std::ofstream(script_path()) << nlohmann::json{{"routes", routes}}.dump();
  }

  // Every request so far, in order.
  std::vector<nlohmann::json> requests() const {
    return read_request_log(log_path());
  }

 private:
  std::filesystem::path script_path() const { return folder_.path() / "script.json"; }
  std::filesystem::path log_path() const { return folder_.path() / "log.jsonl"; }

  TempFolder folder_;
  PythonPeer peer_;
  std::string url_;
  std::optional<ScopedEnvVar> api_;
  std::optional<ScopedEnvVar> web_;
};

// Header names of a recorded request, in order, lower-cased.
inline std::vector<std::string> header_names(const nlohmann::json& request) {
  std::vector<std::string> names;
  for (const auto& pair : request["headers"]) {
    std::string name = pair[0];
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    names.push_back(name);
  }
  return names;
}

inline std::string header_value(const nlohmann::json& request, std::string_view wanted) {
  for (const auto& pair : request["headers"]) {
    std::string name = pair[0];
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == wanted) return pair[1];
  }
  return {};
}

}  // namespace zuvo::testing
