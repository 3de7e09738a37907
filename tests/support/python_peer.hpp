// A fake peer of tests/fixtures written in Python (Debian's /usr/bin/python3): started with its
// arguments, it prints "PORT <n>" once it listens; the object ends it. The fakes log each request
// they answer as one JSON line.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/spawn.hpp"

namespace zuvo::testing {

class PythonPeer {
 public:
  PythonPeer(std::string script, std::vector<std::string> args, const std::string& what) {
    args.insert(args.begin(), std::move(script));
    platform::PipedSpawnRequest request{
        .program = "python3",
        .path = "/usr/bin/python3",
        .args = std::move(args),
        .env = platform::current_environment(),
        .pipe_stdin = false,
        .pipe_stderr = false,
    };
    auto child = platform::spawn_piped(request);
    if (!child) throw std::runtime_error("could not start " + what);
    child_ = std::move(*child);
    std::string line;
    char c = 0;
    while (::read(child_.stdout_fd.get(), &c, 1) == 1 && c != '\n') line += c;
    if (!line.starts_with("PORT ")) throw std::runtime_error(what + " did not start: " + line);
    port_ = line.substr(5);
  }
  ~PythonPeer() {
    platform::kill_session_tree(child_.pid);
    platform::wait_child_exit(child_.pid);
    platform::reap_child(child_.pid);
  }
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  const std::string& port() const { return port_; }

 private:
  platform::PipedChild child_;
  std::string port_;
};

// Every request a fake logged so far, in order of arrival.
inline std::vector<nlohmann::json> read_request_log(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::vector<nlohmann::json> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

}  // namespace zuvo::testing
