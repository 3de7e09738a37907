#include "tools/stdio_transport.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/json_depth.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/named_thread.hpp"
#include "platform/spawn.hpp"

namespace zuvo::tools {

namespace {

constexpr std::size_t kReadChunk = 8192;
// A line of standard error is kept up to this much; the log shows at most 2000 bytes of it anyway.
constexpr std::size_t kStderrKeep = 16 * 1024;
constexpr auto kExitGrace = std::chrono::milliseconds(1000);
// How long the reader thread leaves the output alone after a caller read it. Output that comes in
// that time (a notification, a log line) waits at most this long.
constexpr auto kReaderAside = std::chrono::milliseconds(20);

// Writes what the pipe takes now; false once the pipe has failed.
bool write_available(int fd, std::string_view& rest) {
  while (!rest.empty()) {
    ssize_t wrote = ::write(fd, rest.data(), rest.size());
    if (wrote > 0) {
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

bool write_all(int fd, std::string_view rest) {
  while (true) {
    if (!write_available(fd, rest)) return false;
    if (rest.empty()) return true;
    pollfd writable{.fd = fd, .events = POLLOUT, .revents = 0};
    if (::poll(&writable, 1, -1) < 0 && errno != EINTR) return false;
  }
}

void writer_loop(const std::shared_ptr<WriterQueue>& queue, platform::UniqueFd input) {
  while (true) {
    std::string line;
    {
      std::unique_lock lock(queue->mutex);
      queue->ready.wait(lock, [&] { return !queue->lines.empty() || !queue->open; });
      if (queue->lines.empty()) break;
      line = std::move(queue->lines.front());
      queue->lines.pop_front();
      queue->writing = true;
    }
    bool written = write_all(input.get(), line);
    std::lock_guard lock(queue->mutex);
    queue->writing = false;
    if (!written) break;
  }
  std::lock_guard lock(queue->mutex);
  queue->writer_alive = false;
  queue->lines.clear();
  // `input` closes once the lock is released: the server sees the end of its input, and no
  // sender uses the descriptor after seeing `writer_alive` false.
}

// Reads what the output holds now and delivers each whole line; the caller holds `read_mutex`.
// False once the output has ended or a line stopped the connection.
bool read_available(OutputSide& side) {
  while (!side.ended) {
    ssize_t got = ::read(side.fd.get(), side.chunk.data(), side.chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got < 0 && errno != EPIPE) side.stop_reason = "protocol error: " + std::string(std::strerror(errno));
    if (got <= 0) {
      side.ended = true;
      break;
    }
    const bool drained = static_cast<std::size_t>(got) < side.chunk.size();
    std::string_view data(side.chunk.data(), static_cast<std::size_t>(got));
    while (!data.empty() && !side.stop_reason) {
      auto end = data.find('\n');
      auto part = data.substr(0, end);
      if (side.line.size() + part.size() > side.cap) {
        side.stop_reason = "protocol error: message too large";
        break;
      }
      side.line.append(part);
      if (end == std::string_view::npos) break;
      side.stop_reason = stdio_line(side.line, side.sink);
      side.line.clear();
      data.remove_prefix(end + 1);
    }
    if (side.stop_reason) side.ended = true;
    // A pipe gives less than was asked only when it holds no more: the next read would find nothing.
    if (drained && !side.ended) return true;
  }
  return false;
}

// Sleeps until the output has something to read (or has ended), or `timeout_ms` (-1: no limit).
void wait_readable(int fd, int timeout_ms) {
  pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
  (void)::poll(&readable, 1, timeout_ms);
}

void reader_loop(OutputSide& side, const std::shared_ptr<platform::OwnedChild>& child,
                 const std::shared_ptr<std::atomic<bool>>& stopped) {
  std::unique_lock lock(side.read_mutex);
  while (true) {
    while (true) {
      auto now = std::chrono::steady_clock::now();
      if (side.caller) {
        side.turn.wait_until(lock, now + kReaderAside);
      } else if (now < side.caller_left + kReaderAside) {
        side.turn.wait_until(lock, side.caller_left + kReaderAside);
      } else {
        break;
      }
    }
    lock.unlock();
    wait_readable(side.fd.get(), -1);
    lock.lock();
    // A caller that waits for its answer reads it; this thread waits for it to finish.
    if (side.caller) continue;
    if (!read_available(side)) break;
  }
  auto stop_reason = side.stop_reason;
  if (!stop_reason && !side.line.empty()) stop_reason = stdio_line(side.line, side.sink);
  side.line.clear();
  side.line.shrink_to_fit();
  lock.unlock();
  // A reader that stops while the server lives on would leave a connection nobody can use: the
  // server is ended so the connection shows as dead at once.
  if (stop_reason) {
    child->kill();
  } else if (!child->exits_within(kExitGrace)) {
    stop_reason = "protocol error: the server closed its output";
    child->kill();
  }
  auto code = child->wait_and_reap();
  std::string reason = stop_reason ? *stop_reason
                       : code      ? "the server process exited with code " + std::to_string(*code)
                                   : std::string("the server process ended");
  side.sink(TransportClosed{stopped->load() ? std::string("stopped") : reason});
}

void stderr_loop(platform::UniqueFd errors, const TransportSink& sink) {
  std::string chunk(kReadChunk, '\0');
  std::string line;
  bool overlong = false;
  auto emit = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    sink(TransportLog{log_line_cut(repair_utf8(line))});
    line.clear();
    overlong = false;
  };
  while (true) {
    ssize_t got = ::read(errors.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string_view data(chunk.data(), static_cast<std::size_t>(got));
    while (!data.empty()) {
      auto end = data.find('\n');
      auto part = data.substr(0, end);
      // Beyond what the log can show, the rest of a line is read and dropped, never kept.
      if (!overlong) {
        auto room = kStderrKeep - line.size();
        line.append(part.substr(0, room));
        overlong = part.size() > room;
      }
      if (end == std::string_view::npos) break;
      emit();
      data.remove_prefix(end + 1);
    }
  }
  if (!line.empty()) emit();
}

std::vector<std::string> launch_environment(const StdioLaunch& launch) {
  auto environment = platform::current_environment();
  for (const auto& [name, value] : launch.env) {
    std::erase_if(environment, [&name](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
    environment.push_back(name + "=" + value);
  }
  return environment;
}

}  // namespace

std::optional<std::string> stdio_line(std::string_view raw, const TransportSink& sink) {
  // Read in place unless it needs repair: a line can be megabytes long.
  std::string repaired;
  if (!is_valid_utf8(raw)) {
    repaired = repair_utf8(raw);
    raw = repaired;
  }
  auto text = trim_white_space(raw);
  if (text.empty()) return std::nullopt;
  auto value = json_parse_bounded(text);
  if (!value && value.error() == JsonRefusal::TooDeep) return std::string(kMessageTooDeep);
  if (value && (value->is_object() || value->is_array())) {
    deliver_incoming(std::move(*value), sink);
    return std::nullopt;
  }
  sink(TransportLog{log_line_cut("[stdout, not a message] " + std::string(text))});
  return std::nullopt;
}

Status StdioTransport::send(const nlohmann::json& message) {
  std::string line;
  try {
    line = message.dump();
  } catch (const nlohmann::json::exception& error) {
    return fail(CommandError::internal(error.what()));
  }
  line.push_back('\n');
  std::lock_guard lock(queue_->mutex);
  if (!queue_->open) return fail(CommandError::conflict("The server is stopped."));
  if (!queue_->writer_alive) return fail(CommandError::conflict("The server's input is closed."));
  std::string_view rest = line;
  if (queue_->lines.empty() && !queue_->writing) {
    // A failed write leaves the rest to the writer, which finds the same failure and stops.
    (void)write_available(queue_->input, rest);
    if (rest.empty()) return {};
  }
  queue_->lines.emplace_back(rest);
  queue_->ready.notify_one();
  return {};
}

bool StdioTransport::read_until(const std::function<bool()>& answered, std::chrono::steady_clock::time_point deadline) {
  auto& side = *output_;
  std::unique_lock lock(side.read_mutex);
  // One caller reads at a time; the others wait for it to hand them their answers, or to leave.
  while (side.caller) {
    if (answered()) return true;
    ++side.waiting;
    auto woke = side.turn.wait_until(lock, deadline);
    --side.waiting;
    if (woke == std::cv_status::timeout) return answered();
  }
  // After the end, the reader thread reaps the server and reports why.
  if (side.ended) return answered();
  side.caller = true;
  struct Leave {
    OutputSide& side;
    std::unique_lock<std::mutex>& lock;
    ~Leave() {
      if (!lock.owns_lock()) lock.lock();
      side.caller = false;
      side.caller_left = std::chrono::steady_clock::now();
      if (side.waiting > 0) side.turn.notify_all();
    }
  } leave{side, lock};
  // The request was sent a moment ago, so its answer is waited for before the first read.
  while (!answered()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    lock.unlock();
    wait_readable(side.fd.get(), static_cast<int>(std::min<std::int64_t>(left, 60'000)));
    lock.lock();
    bool open = read_available(side);
    if (side.waiting > 0) side.turn.notify_all();
    if (!open) {
      if (side.stop_reason) child_->kill();
      return answered();
    }
  }
  return true;
}

void StdioTransport::close() {
  if (stopped_->exchange(true)) return;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->open = false;
    queue_->ready.notify_all();
  }
  // The writer closes the server's input once its queue is written; the server gets about a
  // second to exit before its session is killed.
  (void)platform::start_named_thread("zuvo-mcp-stop", [child = child_] {
    (void)child->exits_within(kExitGrace);
    child->kill();
  });
}

Result<std::shared_ptr<StdioTransport>> stdio_spawn(const StdioLaunch& launch, TransportSink on_event) {
  auto spawned = platform::spawn_piped(platform::PipedSpawnRequest{.program = launch.program,
                                                                   .path = launch.program,
                                                                   .args = launch.args,
                                                                   .cwd = launch.cwd,
                                                                   .env = launch_environment(launch)});
  if (!spawned) {
    return fail(CommandError::internal("could not start " + launch.command + ": " + std::strerror(spawned.error())));
  }
  auto child = std::make_shared<platform::OwnedChild>(spawned->pid);
  auto queue = std::make_shared<WriterQueue>();
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  auto sink = std::make_shared<TransportSink>(std::move(on_event));
  auto abandon = [&](const CommandError& error) -> Result<std::shared_ptr<StdioTransport>> {
    {
      std::lock_guard lock(queue->mutex);
      queue->open = false;
      queue->ready.notify_all();
    }
    child->kill();
    return fail(CommandError::internal(error.detail()));
  };
  // Only our end of the pipe turns non-blocking; the server's end is a file description of its own.
  int flags = ::fcntl(spawned->stdin_fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(spawned->stdin_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    auto result = abandon(CommandError::internal("could not start " + launch.command + ": " + std::strerror(errno)));
    (void)child->wait_and_reap();
    return result;
  }
  queue->input = spawned->stdin_fd.get();
  auto started = platform::start_named_thread(
      "zuvo-mcp-in",
      [queue, input = std::make_shared<platform::UniqueFd>(std::move(spawned->stdin_fd))]() mutable {
        writer_loop(queue, std::move(*input));
      });
  if (!started) {
    std::lock_guard lock(queue->mutex);
    queue->writer_alive = false;
  }
  if (!started) return abandon(started.error());
  // Callers read the output too (read_until), so a read must never block under the read lock.
  flags = ::fcntl(spawned->stdout_fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(spawned->stdout_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    auto result = abandon(CommandError::internal("could not start " + launch.command + ": " + std::strerror(errno)));
    (void)child->wait_and_reap();
    return result;
  }
  auto output = std::make_shared<OutputSide>(std::move(spawned->stdout_fd), launch.line_cap, *sink);
  output->chunk.resize(kReadChunk);
  auto errors = std::make_shared<platform::UniqueFd>(std::move(spawned->stderr_fd));
  // The output's descriptor closes with the last holder of its side: a caller may still look at it.
  started = platform::start_named_thread("zuvo-mcp-out", [output, child, stopped] { reader_loop(*output, child, stopped); });
  if (!started) {
    // Nobody else reaps it.
    auto result = abandon(started.error());
    (void)child->wait_and_reap();
    return result;
  }
  started = platform::start_named_thread("zuvo-mcp-err",
                                         [errors, sink] { stderr_loop(std::move(*errors), *sink); });
  if (!started) return abandon(started.error());
  return std::make_shared<StdioTransport>(child, queue, stopped, output);
}

}  // namespace zuvo::tools
