// A tool server of tests/fixtures/mcp run over HTTP for a test: started on a free loopback port,
// killed with its session at the end.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/spawn.hpp"
#include "tools_test_support.hpp"

namespace zuvo::testing {

inline std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

class NodePeer {
 public:
  // Runs `program args` with PORT set; ready once `ready_text` shows on its standard error.
  NodePeer(const std::string& program, std::vector<std::string> args, std::uint16_t port, const std::string& ready_text)
      : port_(port) {
    auto env = platform::current_environment();
    env.push_back("PORT=" + std::to_string(port));
    auto child = platform::spawn_piped({.program = program, .path = program, .args = std::move(args),
                                        .cwd = mcp_fixtures(), .env = env, .pipe_stdin = false, .pipe_stdout = false});
    if (!child) throw std::runtime_error("could not start " + program);
    pid_ = child->pid;
    errors_ = std::move(child->stderr_fd);
    // Ready once the port takes connections (some peers announce it on standard output).
    (void)ready_text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!accepts(port)) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("peer never listened: " + program);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~NodePeer() {
    platform::kill_session_tree(pid_);
    (void)platform::reap_child(pid_);
  }
  std::string url(const std::string& path = "/mcp") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // What the peer wrote to its standard error so far (reads what is ready).
  std::string log() {
    char buffer[4096];
    while (true) {
      pollfd ready{errors_.get(), POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) break;
      auto got = ::read(errors_.get(), buffer, sizeof buffer);
      if (got <= 0) break;
      log_.append(buffer, static_cast<std::size_t>(got));
    }
    return log_;
  }

 private:
  std::uint16_t port_;
  pid_t pid_ = -1;
  platform::UniqueFd errors_;
  std::string log_;
};

}  // namespace zuvo::testing
