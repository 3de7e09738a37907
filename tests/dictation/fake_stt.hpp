// The fake transcription endpoint of tests/fixtures/stt on a port of its own, its replies
// scriptable and its raw request log readable.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/python_peer.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::testing {

class FakeStt {
 public:
  FakeStt()
      // The script is written before the peer first reads it.
      : peer_((replies(nlohmann::json::array()), ZUVO_SOURCE_DIR + "/tests/fixtures/stt/fake_stt.py"),
              {"--script", script_path().string(), "--log", log_path().string()}, "the fake transcription server"),
        url_("http://127.0.0.1:" + peer_.port() + "/openai/v1/audio/transcriptions") {}

  const std::string& url() const { return url_; }

  // Each request takes the next reply, the last one repeating.
  void replies(const nlohmann::json& list) { std::ofstream(script_path()) << nlohmann::json{{"replies", list}}.dump(); }

  std::vector<nlohmann::json> requests() const {
    return read_request_log(log_path());
  }

  static std::string body_of(const nlohmann::json& request) {
    std::string hex = request["body_hex"];
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
  }

 private:
  std::filesystem::path script_path() const { return folder_.path() / "script.json"; }
  std::filesystem::path log_path() const { return folder_.path() / "log.jsonl"; }

  TempFolder folder_;
  PythonPeer peer_;
  std::string url_;
};

}  // namespace zuvo::testing
