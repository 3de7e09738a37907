#include "voice/voice_respond.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

namespace zuvo::voice {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWriteLimit = std::chrono::seconds(10);
constexpr auto kDrainIdle = std::chrono::milliseconds(500);
constexpr std::size_t kDrainMax = 1024 * 1024;

// Waits until `fd` is ready for `events` or `deadline` passes.
bool ready_by(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

void voice_respond(boost::asio::ip::tcp::socket& socket, std::string_view status, std::string_view body) {
  std::string answer = "HTTP/1.1 " + std::string(status) + "\r\n";
  if (!body.empty()) answer += "Content-Type: application/json\r\n";
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  answer += body;
  int fd = socket.native_handle();
  auto write_end = Clock::now() + kWriteLimit;
  std::size_t sent = 0;
  while (sent < answer.size()) {
    if (!ready_by(fd, POLLOUT, write_end)) return;
    ssize_t wrote = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
  if (::shutdown(fd, SHUT_WR) != 0) return;
  // Closing with unread input would reset the connection and could lose the answer.
  char sink[16 * 1024];
  std::size_t drained = 0;
  while (drained < kDrainMax && ready_by(fd, POLLIN, Clock::now() + kDrainIdle)) {
    ssize_t got = ::recv(fd, sink, std::min(sizeof sink, kDrainMax - drained), MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return;
    drained += static_cast<std::size_t>(got);
  }
}

}  // namespace zuvo::voice
