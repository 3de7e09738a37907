/*
 * Carries traffic between the host's connection, its output streams and the emitter. The writer
 * and the reader share one socket: when writing ends, the shutdown also ends the reader's loop,
 * which then waits for the process and reports its exit. Log lines travel separately, through
 * relay_host_lines.
 */
#include "exthost/relay.hpp"

#include <fcntl.h>
#include <sys/socket.h>

#include "lsp/server_pipe.hpp"
#include "lsp/stderr_lines.hpp"

namespace zuvo::exthost {

void write_host_frames(const std::shared_ptr<lsp::SessionInput>& input, const std::shared_ptr<HostSocket>& socket) {
  // write_frames closes the descriptor it is given; the connection itself stays the reader's.
  platform::UniqueFd own(::fcntl(socket->fd(), F_DUPFD_CLOEXEC, 0));
  if (own) lsp::write_frames(input, std::move(own));
  ::shutdown(socket->fd(), SHUT_RDWR);
}

void relay_host_frames(HostConnection connection, platform::OwnedChild& child, const ExtHostEmitter& emitter) {
  while (true) {
    auto read = connection.reader->next();
    if (read.kind == lsp::FrameRead::Kind::Message) {
      emitter.emit(ExtHostEvent::message(std::move(read.text)));
      continue;
    }
    if (read.kind == lsp::FrameRead::Kind::Error) {
      emitter.emit(ExtHostEvent::log("[zuvo] extension host connection: " + read.text));
    }
    break;
  }
  bool killed = false;
  // The connection can end before the process does, so the host gets time to finish by itself and
  // report a real exit code.
  if (!child.exits_within(std::chrono::duration_cast<std::chrono::milliseconds>(kHostEndGrace))) {
    child.kill();
    killed = true;
  }
  // Reaping also ends whatever the host left running in its session.
  auto code = child.wait_and_reap();
  emitter.emit(ExtHostEvent::exit(killed ? std::nullopt : code));
}

void relay_host_lines(platform::UniqueFd stream, platform::UniqueFd exit_fd, const ExtHostEmitter& emitter) {
  // The pipe gets bare descriptor numbers; the two parameters own them and outlive it.
  lsp::ServerPipe pipe(stream.get(), exit_fd.get());
  lsp::StderrLines lines([&emitter](std::string line) { emitter.emit(ExtHostEvent::log(std::move(line))); },
                         kHostLogLineBytes);
  std::string chunk(lsp::kPipeBuffer, '\0');
  while (true) {
    auto got = pipe.read_some(chunk.data(), chunk.size());
    if (!got || *got == 0) break;
    lines.feed(std::string_view(chunk.data(), *got));
  }
  lines.finish();
}

}  // namespace zuvo::exthost
