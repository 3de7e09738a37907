// The reference side of the extension host benches: a host process started by hand with its port
// and token, connected on a loopback listener of our own, its token frame read, and frames
// written on the socket without the relay.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "exthost/host_connection.hpp"
#include "lsp/framing.hpp"
#include "platform/random.hpp"
#include "platform/spawn.hpp"

namespace zuvo::bench {

class DirectHost {
 public:
  // Starts `program` with `args` and waits for its connection and first frame.
  DirectHost(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) {
    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener.get(), 1) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no listener");
    }
    auto env = platform::current_environment();
    env.push_back(fmt::format("ZUVO_EXTHOST_PORT={}", ntohs(address.sin_port)));
    env.push_back("ZUVO_EXTHOST_TOKEN=" + platform::random_uuid_hex());
    auto child = platform::spawn_piped({.program = program, .path = program, .args = args, .cwd = cwd, .env = env,
                                        .pipe_stdin = false, .pipe_stdout = false, .pipe_stderr = false});
    if (!child) throw std::runtime_error(program + " did not start");
    pid_ = child->pid;
    connection_.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    socket_ = std::make_unique<exthost::HostSocket>(platform::UniqueFd(::dup(connection_.get())), std::nullopt);
    reader_ = std::make_unique<lsp::FrameReader>(*socket_, exthost::kConnectionBuffer);
    (void)reader_->next();  // the token frame
  }
  DirectHost(const DirectHost&) = delete;
  DirectHost& operator=(const DirectHost&) = delete;
  ~DirectHost() {
    ::shutdown(connection_.get(), SHUT_RDWR);
    platform::kill_session_tree(pid_);
    (void)platform::wait_child_exit(pid_);
    (void)platform::reap_child(pid_);
  }

  // Writes framed bytes whole (any thread).
  void write(std::string_view bytes) {
    for (std::string_view rest = bytes; !rest.empty();) {
      auto wrote = ::send(connection_.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
      if (wrote <= 0) throw std::runtime_error("write failed");
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  // The next frame's body; throws when the host ended (the reading thread only).
  std::string next() {
    auto read = reader_->next();
    if (read.kind != lsp::FrameRead::Kind::Message) throw std::runtime_error("the host ended");
    return read.text;
  }

 private:
  pid_t pid_ = -1;
  platform::UniqueFd connection_;
  std::unique_ptr<exthost::HostSocket> socket_;
  std::unique_ptr<lsp::FrameReader> reader_;
};

}  // namespace zuvo::bench
