// A private PulseAudio server for one test: its own runtime folder, home and socket, the modules
// the test names, and PULSE_SERVER pointing at it for the life of the object. Tests drive it with
// pactl and play into it with paplay, both through the same socket.
#pragma once

#include <pulse/volume.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scoped_env.hpp"
#include "support/shell_child.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

// Each channel's volume at a fifth of its linear amplitude, as ducking sets it.
inline std::vector<std::uint32_t> fifth_of(const std::vector<std::uint32_t>& volume) {
  std::vector<std::uint32_t> out;
  for (auto channel : volume) out.push_back(pa_sw_volume_from_linear(pa_sw_volume_to_linear(channel) * 0.2));
  return out;
}

inline constexpr const char* kPulseAudio = "/usr/bin/pulseaudio";

class PulseServer {
 public:
  // `script`: lines of a PulseAudio start-up script after the native protocol (load-module ...).
  // Null when the server is not installed or does not answer within 10 s.
  static std::unique_ptr<PulseServer> start(const std::string& script) {
    if (::access(kPulseAudio, X_OK) != 0) return nullptr;
    std::unique_ptr<PulseServer> server(new PulseServer());
    auto& folder = server->folder_.path();
    std::filesystem::create_directories(folder / "run");
    server->socket_ = (folder / "native").string();
    {
      std::ofstream pa(folder / "test.pa");
      pa << "load-module module-native-protocol-unix socket=" << server->socket_ << " auth-anonymous=1\n" << script;
    }
    server->pid_ = ::fork();
    if (server->pid_ == 0) {
      ::setsid();
      ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
      ::setenv("HOME", folder.c_str(), 1);
      ::freopen("/dev/null", "w", stdout);
      ::freopen((folder / "server.log").c_str(), "w", stderr);
      ::execl(kPulseAudio, "pulseaudio", "-n", "-F", (folder / "test.pa").c_str(), "--daemonize=no",
              "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    server->address_.emplace("PULSE_SERVER", ("unix:" + server->socket_).c_str());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(server->socket_) && server->pactl("info")) return server;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  ~PulseServer() {
    address_.reset();
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Runs pactl with `arguments` (test-made, passed through the shell) against this server; its
  // output, or none when it failed.
  std::optional<std::string> pactl(const std::string& arguments) const {
    std::string command = "PULSE_SERVER=unix:" + socket_ + " pactl " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
  }

  // A playback stream that stands for another program: silence on `sink`, stereo, until killed.
  std::unique_ptr<ShellChild> play(const std::string& sink, const std::string& extra_properties = "") const {
    std::string script = "PULSE_SERVER=unix:" + socket_ + " exec paplay --raw --format=s16le --rate=8000 --channels=2 " +
                         "--device=" + sink + " " + extra_properties + " /dev/zero";
    return std::make_unique<ShellChild>(script.c_str());
  }

  // The channel volumes of each playback stream tagged with the property zuvo.test, by tag.
  std::map<std::string, std::vector<std::uint32_t>> volumes_by_tag() const {
    std::map<std::string, std::vector<std::uint32_t>> out;
    // Ordered, so the channels keep the server's order rather than their names' sorting.
    auto list = nlohmann::ordered_json::parse(pactl("--format=json list sink-inputs").value_or("[]"), nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& stream : list) {
      std::string tag = stream.value("properties", nlohmann::ordered_json::object()).value("zuvo.test", "");
      if (tag.empty()) continue;
      for (const auto& [channel, level] : stream["volume"].items()) out[tag].push_back(level["value"].get<std::uint32_t>());
    }
    return out;
  }

  // The index of the stream tagged `tag`; empty when there is none.
  std::string index_of(const std::string& tag) const {
    auto list = nlohmann::json::parse(pactl("--format=json list sink-inputs").value_or("[]"), nullptr, false);
    if (!list.is_array()) return "";
    for (const auto& stream : list) {
      if (stream.value("properties", nlohmann::json::object()).value("zuvo.test", "") == tag)
        return std::to_string(stream["index"].get<int>());
    }
    return "";
  }

  // PULSE_SERVER's value for this server.
  std::string address() const { return "unix:" + socket_; }

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  PulseServer() = default;

  TempFolder folder_;
  std::string socket_;
  pid_t pid_ = -1;
  std::optional<ScopedEnvVar> address_;
};

}  // namespace zuvo::testing
