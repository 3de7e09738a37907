// A fixture web site (a Python script under tests/fixtures) on a port of its own, for browser tests.
// The script prints its port on its first line and ends when its stdin closes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/spawn.hpp"

namespace zuvo::testing {

class FixtureSite {
 public:
  explicit FixtureSite(const std::string& script) {
    platform::PipedSpawnRequest request{.program = "python3",
                                        .path = "/usr/bin/python3",
                                        .args = {script},
                                        .env = platform::current_environment()};
    request.pipe_stderr = false;
    auto started = platform::spawn_piped(request);
    EXPECT_TRUE(started);
    if (!started) return;
    child_ = std::move(*started);
    std::string line;
    char c;
    while (::read(child_.stdout_fd.get(), &c, 1) == 1 && c != '\n') line += c;
    port_ = std::stoi(line.empty() ? "0" : line);
  }
  ~FixtureSite() {
    if (child_.pid <= 0) return;
    child_.stdin_fd.reset();
    platform::kill_session_tree(child_.pid);
    platform::reap_child(child_.pid);
  }
  FixtureSite(const FixtureSite&) = delete;
  FixtureSite& operator=(const FixtureSite&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  platform::PipedChild child_;
  int port_ = 0;
};

}  // namespace zuvo::testing
