/*
 * Admits the extension host's connection and reads its socket. admit_host duplicates the
 * listener's descriptor, reads a first frame under a deadline, checks the token and offers socket
 * and reader to HostArrival. There the connection waits under a mutex until the start takes it or
 * closes the arrival; after either, later offers are refused.
 */
#include "exthost/host_connection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "common/json_depth.hpp"
#include "common/text.hpp"

namespace zuvo::exthost {

std::expected<std::size_t, std::string> HostSocket::read_some(char* into, std::size_t size) {
  while (true) {
    ssize_t got = ::recv(fd_.get(), into, size, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == ECONNRESET || errno == EPIPE) return 0;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(std::string(std::strerror(errno)));
    int timeout = -1;
    if (deadline_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected(std::string("timed out"));
      // The cast drops the fraction, so 2.7 ms left becomes 2 and poll waits 3; without the added
      // 1 it could return just short of the deadline. Less than 1 ms left already counts as timed
      // out.
      timeout = static_cast<int>(left.count()) + 1;
    }
    pollfd readable{.fd = fd_.get(), .events = POLLIN, .revents = 0};
    if (::poll(&readable, 1, timeout) < 0 && errno != EINTR) return std::unexpected(std::string(std::strerror(errno)));
  }
}

bool HostArrival::offer(HostConnection connection) {
  std::lock_guard lock(mutex_);
  if (closed_ || connection_) return false;
  connection_ = std::move(connection);
  return true;
}

std::optional<HostConnection> HostArrival::take() {
  std::lock_guard lock(mutex_);
  if (!connection_) return std::nullopt;
  closed_ = true;
  return std::exchange(connection_, std::nullopt);
}

void HostArrival::close() {
  // Declared before the lock so that an unclaimed connection is destroyed after the mutex is
  // released.
  std::optional<HostConnection> unclaimed;
  std::lock_guard lock(mutex_);
  closed_ = true;
  unclaimed = std::exchange(connection_, std::nullopt);
}

void admit_host(loopback::LoopbackConnection& connection, const std::string& token, HostArrival& arrival) {
  boost::system::error_code error;
  auto peer = connection.socket.remote_endpoint(error);
  if (error || !peer.address().is_loopback()) return;
  // A descriptor of our own: the listener closes its socket when this handler returns.
  platform::UniqueFd fd(::fcntl(connection.socket.native_handle(), F_DUPFD_CLOEXEC, 0));
  if (!fd) return;
  int flags = ::fcntl(fd.get(), F_GETFL);
  // Without O_NONBLOCK recv could block past the deadline, which read_some checks only between
  // calls.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) return;
  auto socket = std::make_shared<HostSocket>(std::move(fd), std::chrono::steady_clock::now() + kFirstFrameLimit);
  auto reader = std::make_unique<lsp::FrameReader>(*socket, kConnectionBuffer);
  auto first = reader->next();
  if (first.kind != lsp::FrameRead::Kind::Message) return;
  auto parsed = json_parse_bounded(first.text);
  if (!parsed || !parsed->is_object()) return;
  auto claimed = parsed->find("token");
  if (claimed == parsed->end() || !claimed->is_string() || !secret_equal(claimed->get_ref<const std::string&>(), token)) {
    return;
  }
  if (!connection.ticket.pass()) return;
  // The deadline covers the first frame only; left in place, it would make reads fail once five
  // seconds had passed.
  socket->clear_deadline();
  arrival.offer({std::move(socket), std::move(reader)});
}

}  // namespace zuvo::exthost
