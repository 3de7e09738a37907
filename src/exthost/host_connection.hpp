// The extension host's loopback connection: the socket read as a source of frames, and the
// admission of one connection, which must prove with its first frame that it is the host this
// start launched ({"token": "<token>"}) before its frames are relayed.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lsp/framing.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/loopback_listener.hpp"

namespace zuvo::exthost {

inline constexpr std::size_t kConnectionBuffer = 256 * 1024;
inline constexpr auto kFirstFrameLimit = std::chrono::seconds(5);

// A non-blocking socket read through poll: until a deadline while the connection proves itself,
// without one afterwards. A shut-down or reset connection is an end.
class HostSocket final : public lsp::ByteSource {
 public:
  HostSocket(platform::UniqueFd fd, std::optional<std::chrono::steady_clock::time_point> deadline)
      : fd_(std::move(fd)), deadline_(deadline) {}
  std::expected<std::size_t, std::string> read_some(char* into, std::size_t size) override;
  int fd() const { return fd_.get(); }
  void clear_deadline() { deadline_.reset(); }

 private:
  platform::UniqueFd fd_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// An admitted connection: the reader keeps what the host sent after its first frame.
struct HostConnection {
  std::shared_ptr<HostSocket> socket;
  std::unique_ptr<lsp::FrameReader> reader;
};

// Where the first proved connection waits for the start that opened the listener; later ones,
// and any after the start gave up, are closed.
class HostArrival {
 public:
  bool offer(HostConnection connection);
  std::optional<HostConnection> take();
  void close();

 private:
  std::mutex mutex_;
  std::optional<HostConnection> connection_;
  bool closed_ = false;
};

// A listener connection's handler: a loopback peer whose first frame, within 5 s, is a JSON object
// with `token` equal to `token` is handed to `arrival`; anything else is closed.
void admit_host(loopback::LoopbackConnection& connection, const std::string& token, HostArrival& arrival);

}  // namespace zuvo::exthost
