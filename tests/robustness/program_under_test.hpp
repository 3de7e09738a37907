// The real program, headless, on scratch folders, for the sweeps: its home, data folder, workspace
// and an "outside" folder that nothing may change are all private to the test. Seams that would
// reach a window, a desktop handler, an agent program or the network are set to fail safe.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/boost.hpp"
#include "support/program_child.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

struct RawHttpAnswer {
  int status = 0;  // 0: no answer (closed, or the time limit passed)
  std::string body;
  bool timed_out = false;
};

// One request written as is to 127.0.0.1:`port`, one answer read within `limit`.
inline RawHttpAnswer http_exchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds limit) {
  namespace beast = boost::beast;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  RawHttpAnswer answer;
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  parser.body_limit(256 << 20);
  stream.expires_after(limit);
  stream.async_connect({boost::asio::ip::make_address_v4("127.0.0.1"), port}, [&](beast::error_code ec) {
    if (ec) return;
    boost::asio::async_write(stream, boost::asio::buffer(request), [&](beast::error_code ec, std::size_t) {
      if (ec) return;
      beast::http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
        if (ec == beast::error::timeout) answer.timed_out = true;
        if (parser.is_header_done()) {
          answer.status = static_cast<int>(parser.get().result_int());
          answer.body = parser.get().body();
        }
      });
    });
  });
  io.run();
  return answer;
}

// Path -> size and content of every file under `root` (links as "-> target"), for before/after.
inline std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != decltype(it)(); it.increment(ec)) {
    auto rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      out[rel] = "-> " + std::filesystem::read_symlink(it->path(), ec).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      out[rel] = bytes.str();
    } else {
      struct stat info {};
      ::lstat(it->path().c_str(), &info);
      out[rel] = "mode " + std::to_string(info.st_mode);
    }
  }
  return out;
}

inline std::string read_proc(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The resident set of `pid` in KiB; 0 when it is gone.
inline std::int64_t rss_kib(pid_t pid) {
  auto status = read_proc(pid, "status");
  auto at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::stoll(status.substr(at + 6));
}

inline int thread_count(pid_t pid) {
  int count = 0;
  if (DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (auto* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

// A sanitizer's or the runtime's own report of a fault in the program's standard error.
inline bool has_fault_report(const std::string& text) {
  for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ThreadSanitizer",
                             "terminate called", "Segmentation fault", "Assertion `"})
    if (text.find(marker) != std::string::npos) return true;
  return false;
}

class ProgramUnderTest {
 public:
  // `overrides`: environment variables set after the safe defaults, for a test that brings its own
  // peer (a sound server, a fake service).
  explicit ProgramUnderTest(const std::vector<std::pair<std::string, std::string>>& overrides = {}) {
    for (auto dir : {"home", "data", "workspace", "outside", "bin", "xdg", "exports"})
      std::filesystem::create_directories(root_ / dir);
    // Agent programs and desktop openers the sweep may reach end at once with a failure.
    for (auto program : {"claude", "codex", "gemini", "xdg-open", "gio", "open", "sensible-browser", "firefox"}) {
      auto stub = root_ / "bin" / program;
      std::ofstream(stub) << "#!/bin/sh\nexit 1\n";
      std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    }
    std::ofstream(root_ / "outside" / "victim.txt") << "outside the workspace\n";
    std::filesystem::create_directories(root_ / "workspace" / "src");
    std::ofstream(root_ / "workspace" / "README.md") << "# scratch\n";
    std::ofstream(root_ / "workspace" / "src" / "main.c") << "int main(void) { return 0; }\n";
    // A 1x1 PNG, for the media server.
    const unsigned char pixel[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                                   0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f,
                                   0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60,
                                   0x00, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x7a, 0x5e, 0xab, 0x3f, 0x00, 0x00, 0x00, 0x00,
                                   0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::ofstream(root_ / "workspace" / "pixel.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(pixel), sizeof pixel);
    std::filesystem::create_symlink(root_ / "outside", root_ / "workspace" / "out-link");
    std::filesystem::create_symlink(root_ / "outside" / "victim.txt", root_ / "workspace" / "victim-link.txt");
    outside_before_ = snapshot_tree(root_ / "outside");

    const std::string home = (root_ / "home").string();
    const std::string path = (root_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const std::pair<const char*, std::string> env[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_DATA_DIRS", (root_ / "xdg").string()},
        {"CLAUDE_CONFIG_DIR", home + "/.claude"},
        {"PATH", path},
        {"ZUVO_USER_FOLDERS", "Downloads=" + (root_ / "home").string()},
        {"ZUVO_TEST_EXPORT_DIR", (root_ / "exports").string()},
        {"ZUVO_CREDENTIAL_PREFIX", "ZUVOSWEEP" + std::to_string(::getpid())},
        // Every outgoing HTTP request goes to a closed loopback port.
        {"ZUVO_GITHUB_API_URL", "http://127.0.0.1:9"},
        {"ZUVO_GITHUB_WEB_URL", "http://127.0.0.1:9"},
        {"ZUVO_OPENVSX_URL", "http://127.0.0.1:9/api"},
        {"http_proxy", "http://127.0.0.1:9"},
        {"https_proxy", "http://127.0.0.1:9"},
        {"HTTP_PROXY", "http://127.0.0.1:9"},
        {"HTTPS_PROXY", "http://127.0.0.1:9"},
        {"ALL_PROXY", "http://127.0.0.1:9"},
        {"no_proxy", ""},
        {"GIT_TERMINAL_PROMPT", "0"},
        {"ZUVO_TEST_DIALOG_ANSWER", "no"},
        // Dictation reaches no network, no sound server and no keyboard.
        {"ZUVO_STT_URL", "http://127.0.0.1:9/openai/v1/audio/transcriptions"},
        {"PULSE_SERVER", "unix:" + (root_ / "no-pulse-socket").string()},
        {"ZUVO_NO_HOTKEY", "1"},
    };
    for (const auto& [name, value] : env) env_.push_back(std::make_unique<ScopedEnvVar>(name, value.c_str()));
    for (const auto& [name, value] : overrides) env_.push_back(std::make_unique<ScopedEnvVar>(name.c_str(), value.c_str()));
    env_.push_back(std::make_unique<ScopedEnvVar>("DISPLAY", nullptr));
    env_.push_back(std::make_unique<ScopedEnvVar>("WAYLAND_DISPLAY", nullptr));
    program_.emplace(root_ / "data", std::vector<std::string>{}, root_ / "stderr.txt");
    read_bridge_file();
  }
  ~ProgramUnderTest() {
    if (program_) program_->stop();
  }

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path workspace() const { return root_ / "workspace"; }
  std::filesystem::path outside() const { return root_ / "outside"; }
  std::filesystem::path data() const { return root_ / "data"; }
  pid_t pid() const { return program_->pid(); }
  std::uint16_t bridge_port() const { return port_; }
  const std::string& key() const { return key_; }
  bool running() { return !program_->wait(std::chrono::milliseconds(0)); }
  std::string stderr_text() const { return program_->stderr_text(); }
  // The exit code of an orderly stop within 20 s; none when it did not end.
  std::optional<int> stop() { return program_->stop(); }
  // Starts the program again on the same folders and environment once the last one ended; false
  // while it still runs.
  bool start_again() {
    if (!program_->wait(std::chrono::milliseconds(0))) return false;
    std::filesystem::remove(root_ / "data" / "bridge.json");
    program_.emplace(root_ / "data", std::vector<std::string>{}, root_ / "stderr.txt");
    read_bridge_file();
    return true;
  }
  // The exit code once the program ended within `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit) { return program_->wait(limit); }
  bool outside_unchanged() const { return snapshot_tree(root_ / "outside") == outside_before_; }

  // POST /ipc/<command> with the key; `body` is sent exactly as given.
  RawHttpAnswer call_raw(const std::string& command, const std::string& body,
                      std::chrono::milliseconds limit = std::chrono::seconds(20), const std::string& extra = {}) {
    std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    std::string request = "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nOrigin: " + origin + "\r\nX-Zuvo-Key: " + key_ + "\r\n" + extra +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
    return http_exchange(port_, request, limit);
  }
  nlohmann::json call(const std::string& command, const nlohmann::json& args) {
    auto answer = call_raw(command, args.dump());
    auto value = nlohmann::json::parse(answer.body, nullptr, false);
    return answer.status == 200 ? value : nlohmann::json{{"failed", value}};
  }

 private:
  void read_bridge_file() {
    auto file = root_ / "data" / "bridge.json";
    for (int i = 0; i < 600 && !std::filesystem::exists(file); ++i) {
      if (!running()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(file);
    auto content = nlohmann::json::parse(in, nullptr, false);
    if (!content.is_object()) throw std::runtime_error("the program wrote no bridge.json: " + stderr_text());
    auto url = content.value("url", "");
    port_ = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    key_ = content.value("key", "");
  }

  TempFolder root_;
  std::vector<std::unique_ptr<ScopedEnvVar>> env_;
  std::optional<Program> program_;
  std::map<std::string, std::string> outside_before_;
  std::uint16_t port_ = 0;
  std::string key_;
};

}  // namespace zuvo::testing
