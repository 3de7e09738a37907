// A tool server as a child program speaking newline-delimited JSON-RPC on its standard streams. The
// child leads its own session on close-on-exec pipes; one reader owns its reaping, by pid.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/owned_child.hpp"
#include "platform/unique_fd.hpp"
#include "tools/transport.hpp"

namespace zuvo::tools {

inline constexpr std::size_t kStdioLineCap = 32 * 1024 * 1024;

struct StdioLaunch {
  std::string command;  // as configured: named in the start failure
  std::string program;  // the resolved file to execute
  std::vector<std::string> args;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;
  std::size_t line_cap = kStdioLineCap;
};

// Lines for the writer thread; `open` until close takes the sending end away. A sender writes
// straight to `input` (non-blocking) while nothing is queued or being written, which saves a
// thread hand-off per request; what the pipe does not take goes to the writer.
struct WriterQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> lines;
  int input = -1;  // valid while `writer_alive`
  bool open = true;
  bool writer_alive = true;
  bool writing = false;
};

// The server's output (our end non-blocking), read under `read_mutex` by the reader thread or by one
// caller waiting for its answer (`read_until`), so lines reach the sink whole and in order. While
// that caller reads, the reader thread leaves the output to it: the caller's answer can then come
// only through its own read, so it never sleeps past it. Other callers wait for the reading one to
// hand them their answers or to leave; the reader thread stays aside for a moment after the last
// caller left, so calls in a row do not wake it with each answer only to find the answer taken.
struct OutputSide {
  OutputSide(platform::UniqueFd fd, std::size_t cap, TransportSink sink)
      : fd(std::move(fd)), cap(cap), sink(std::move(sink)) {}
  platform::UniqueFd fd;
  const std::size_t cap;
  const TransportSink sink;
  std::mutex read_mutex;
  std::string chunk;  // the read buffer
  std::string line;   // the line so far
  std::optional<std::string> stop_reason;
  bool ended = false;    // the end of the output, or a stop reason
  bool caller = false;   // a caller reads now
  int waiting = 0;       // callers waiting for the reading one
  std::chrono::steady_clock::time_point caller_left{};
  // Told, while callers wait, after each read of the reading caller and when it leaves.
  std::condition_variable turn;
};

class StdioTransport final : public McpTransport {
 public:
  StdioTransport(std::shared_ptr<platform::OwnedChild> child, std::shared_ptr<WriterQueue> queue,
                 std::shared_ptr<std::atomic<bool>> stopped, std::shared_ptr<OutputSide> output)
      : child_(std::move(child)), queue_(std::move(queue)), stopped_(std::move(stopped)), output_(std::move(output)) {}
  ~StdioTransport() override { close(); }

  Status send(const nlohmann::json& message) override;
  void set_protocol_version(const std::string&) override {}
  void close() override;
  std::optional<std::uint32_t> pid() const override { return static_cast<std::uint32_t>(child_->pid()); }
  bool read_until(const std::function<bool()>& answered, std::chrono::steady_clock::time_point deadline) override;

 private:
  std::shared_ptr<platform::OwnedChild> child_;
  std::shared_ptr<WriterQueue> queue_;
  std::shared_ptr<std::atomic<bool>> stopped_;
  std::shared_ptr<OutputSide> output_;
};

// Starts the program and its writer, reader and standard-error threads. Internal
// "could not start <command>: <error>" when it cannot be started.
Result<std::shared_ptr<StdioTransport>> stdio_spawn(const StdioLaunch& launch, TransportSink on_event);

// One line of standard output: a message (or an array of them) goes to `sink`, anything else
// becomes a log line; blank lines give nothing. A message nested too deep to be read safely gives
// the protocol error that ends the connection instead.
std::optional<std::string> stdio_line(std::string_view raw, const TransportSink& sink);

}  // namespace zuvo::tools
