/*
 * Starts, feeds and stops the Node.js process that runs extensions. exthost_start gathers the
 * script, working folder and Node.js path, sets up the event queue and calls exthost_spawn, which
 * opens a loopback listener, launches the process with port and token in its environment and waits
 * for the connection that proves itself. From then on separate threads relay frames and output
 * lines, and the connection reader reaps the process. The current host sits in the shared state
 * under host_lock, and its generation number ties each send to the start it was meant for.
 */
#include "exthost/host_process.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <future>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/try.hpp"
#include "common/utf8.hpp"
#include "common/text.hpp"
#include "db/audit_log.hpp"
#include "exthost/host_connection.hpp"
#include "exthost/node_probe.hpp"
#include "exthost/relay.hpp"
#include "exthost/script_path.hpp"
#include "lsp/server_pipe.hpp"
#include "platform/named_thread.hpp"
#include "platform/random.hpp"
#include "platform/spawn.hpp"
#include "workspace/paths.hpp"

namespace zuvo::exthost {

namespace {

// Of what a failed host wrote on standard error, this much is kept for the error.
constexpr std::size_t kStartErrorBytes = 16 * 1024;

// Linux keeps 15 bytes of a thread name: the common prefix and a short role.
constexpr const char* kEventsThread = "zuvo-exthost-ev";
constexpr const char* kWriterThread = "zuvo-exthost-in";
constexpr const char* kReaderThread = "zuvo-exthost-ou";
constexpr const char* kStdoutThread = "zuvo-exthost-so";
constexpr const char* kStderrThread = "zuvo-exthost-se";

// A started process until its handshake is done: killed, read and reaped here if it fails.
struct Starting {
  // Has to stay ahead of exit_fd, whose initializer calls through it.
  std::shared_ptr<platform::OwnedChild> child;
  platform::PipedChild pipes;
  // Taken before the child can be reaped: bounds the read of a standard error a descendant holds.
  platform::UniqueFd exit_fd = child->open_exit_fd();
  bool reaped = false;
  std::optional<std::int32_t> exit_code;  // once reaped: its code, when it could be had

  // The first error with what the host wrote on standard error appended; the process is gone after.
  CommandError fail(const CommandError& first) {
    // The kill comes before the read, so that the loop below does not wait on the standard error
    // of a host that runs on.
    child->kill();
    if (!reaped) exit_code = child->wait_and_reap();
    reaped = true;
    std::string text;
    if (pipes.stderr_fd) {
      lsp::ServerPipe pipe(pipes.stderr_fd.get(), exit_fd.get());
      char buffer[4096];
      while (true) {
        auto got = pipe.read_some(buffer, sizeof buffer);
        if (!got || *got == 0) break;
        // Output past the limit is still read but dropped: with 15000 bytes held and 4096
        // arriving, 1384 are added.
        if (text.size() < kStartErrorBytes) text.append(buffer, std::min(*got, kStartErrorBytes - text.size()));
      }
    }
    // The cut at the limit can split a character, which the UTF-8 repair takes care of.
    auto written = std::string(trim_ascii_space(repair_utf8(text)));
    if (written.empty()) return first;
    return CommandError::internal(first.message() + ": " + written);
  }
};

std::string exit_status_text(std::optional<std::int32_t> code) {
  if (!code) return "exit code: unknown";
  return fmt::format("exit code: {}", *code);
}

std::vector<std::string> host_environment(std::uint16_t port, const std::string& token) {
  auto env = platform::current_environment();
  // Inherited entries of the same names would stand ahead of the new ones, and a lookup by name
  // commonly finds the first.
  std::erase_if(env, [](const std::string& entry) {
    return entry.starts_with("ZUVO_EXTHOST_PORT=") || entry.starts_with("ZUVO_EXTHOST_TOKEN=");
  });
  env.push_back(fmt::format("ZUVO_EXTHOST_PORT={}", port));
  env.push_back("ZUVO_EXTHOST_TOKEN=" + token);
  return env;
}

// A host that proved itself and exited at once may still be in the listener's hands: the
// connections it admitted are settled (each within the first-frame limit) before the start counts
// the exit as one at start.
std::optional<HostConnection> settle_arrival(HostArrival& arrival, const loopback::LoopbackListener& listener) {
  std::this_thread::sleep_for(kAcceptPoll);
  auto deadline = std::chrono::steady_clock::now() + kFirstFrameLimit;
  // Ends early once no connection is open, so a host that never connected costs little more than
  // the first pause.
  while (listener.open_connections() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kAcceptPoll);
  }
  return arrival.take();
}

// Waits for the proved connection while the process lives, up to the connect limit.
Result<HostConnection> await_host(HostArrival& arrival, const loopback::LoopbackListener& listener,
                                  Starting& starting, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    // Looked at before the exit and the deadline, so a connection already proved wins over both.
    if (auto connection = arrival.take()) return std::move(*connection);
    if (starting.child->exited()) {
      if (auto connection = settle_arrival(arrival, listener)) return std::move(*connection);
      // Recorded in starting so that its fail does not wait for the same process a second time.
      starting.exit_code = starting.child->wait_and_reap();
      starting.reaped = true;
      return fail(CommandError::internal(
          fmt::format("the extension host exited at start ({})", exit_status_text(starting.exit_code))));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(CommandError::internal("the extension host did not connect in time"));
    }
    std::this_thread::sleep_for(kAcceptPoll);
  }
}

// The writer and the connection reader; the reader reaps the host from then on.
Status start_connection_threads(const std::shared_ptr<ExtHostProcess>& host, HostConnection connection,
                                const std::shared_ptr<ExtHostEmitter>& emitter) {
  auto socket = connection.socket;
  TRY(platform::start_named_thread(kWriterThread, [input = host->input(), socket] { write_host_frames(input, socket); }));
  // HostConnection can only be moved, and a lambda that held it directly could not be copied; the
  // shared pointer avoids that.
  auto shared_connection = std::make_shared<HostConnection>(std::move(connection));
  return platform::start_named_thread(kReaderThread, [host, shared_connection, emitter] {
    relay_host_frames(std::move(*shared_connection), *host->child(), *emitter);
  });
}

Status start_stream_threads(const ExtHostProcess& host, platform::PipedChild& pipes,
                            const std::shared_ptr<ExtHostEmitter>& emitter) {
  std::pair<platform::UniqueFd*, const char*> streams[] = {{&pipes.stdout_fd, kStdoutThread},
                                                           {&pipes.stderr_fd, kStderrThread}};
  for (auto [stream, name] : streams) {
    if (!*stream) continue;
    auto fd = std::make_shared<platform::UniqueFd>(std::move(*stream));
    auto exit_fd = std::make_shared<platform::UniqueFd>(host.child()->open_exit_fd());
    TRY(platform::start_named_thread(name, [fd, exit_fd, emitter] {
      relay_host_lines(std::move(*fd), std::move(*exit_fd), *emitter);
    }));
  }
  return {};
}

CommandError thread_error(const CommandError& error) {
  return CommandError::io(std::make_error_code(std::errc::resource_unavailable_try_again), error.detail());
}

}  // namespace

void ExtHostProcess::close_input() {
  // Changed and announced under the mutex that goes with ready, so a writer about to wait cannot
  // miss it.
  std::lock_guard lock(input_->mutex);
  input_->open = false;
  input_->ready.notify_all();
}

void to_json(nlohmann::ordered_json& out, const ExtHostStarted& started) {
  out = nlohmann::ordered_json::object();
  out["generation"] = started.generation;
  out["pid"] = started.pid;
  out["node"] = started.node;
  out["nodeVersion"] = started.node_version;
  out["script"] = started.script;
}

namespace {

// Node.js's version, asked beside the host's own start, since each is a whole Node.js start; asked
// in turn when no thread can start.
std::future<std::optional<std::string>> probe_node_version(const std::filesystem::path& node) {
  try {
    return std::async(std::launch::async, [node] { return node_version(node); });
  } catch (const std::system_error&) {
    std::promise<std::optional<std::string>> answered;
    answered.set_value(node_version(node));
    return answered.get_future();
  }
}

}  // namespace

Result<ExtHostStarted> exthost_spawn(ExtHostState& state, const HostLaunch& launch,
                                     std::shared_ptr<ExtHostEmitter> emitter) {
  // The running host goes first, so it is stopped even when this start fails at one of the steps
  // below.
  exthost_shutdown(state, kStopGrace);
  std::error_code error;
  if (!std::filesystem::is_regular_file(launch.script, error)) {
    return fail(CommandError::not_found(
        fmt::format("the extension host script {} is missing", workspace::path_text(launch.script))));
  }
  // A return before probing.get still waits for the probe, because a future from std::async blocks
  // in its destructor.
  auto probing = probe_node_version(launch.node);
  auto does_not_run = [&launch] {
    return CommandError::not_found(fmt::format("{} does not run", workspace::path_text(launch.node)));
  };

  auto token = platform::random_uuid_hex();
  auto arrival = std::make_shared<HostArrival>();
  auto listener = loopback::LoopbackListener::start(
      {.gate = {16, 16, 16}, .accept_thread_name = "zuvo-exthost-ac", .connection_thread_name = "zuvo-exthost-hs"},
      [token, arrival](loopback::LoopbackConnection& connection) { admit_host(connection, token, *arrival); });
  if (!listener) return fail(CommandError::io(std::make_error_code(std::errc::io_error), listener.error()));

  auto spawned = platform::spawn_piped({.program = launch.node.string(),
                                        .path = launch.node.string(),
                                        .args = {"--enable-source-maps", launch.script.string()},
                                        .cwd = launch.cwd,
                                        .env = host_environment((*listener)->port(), token),
                                        .pipe_stdin = false});
  if (!spawned) {
    // A Node.js that cannot give its version either is reported as not running; otherwise the
    // spawn error itself is shown.
    if (!probing.get()) return fail(does_not_run());
    return fail(CommandError::internal(fmt::format("could not start the extension host: {}", std::strerror(spawned.error()))));
  }
  // Braces evaluate left to right, so the pid is read before spawned is moved from.
  Starting starting{std::make_shared<platform::OwnedChild>(spawned->pid), std::move(*spawned)};
  auto pid = starting.child->pid();

  auto connection = await_host(*arrival, **listener, starting, std::chrono::steady_clock::now() + state.connect_limit);
  // No further connection is taken; one proved too late is closed.
  (*listener)->stop();
  arrival->close();
  auto version = probing.get();
  // A missing version outranks the connection's outcome: the host is ended even when it has
  // connected, and the fixed text is returned without its standard error.
  if (!version) {
    (void)starting.fail(does_not_run());
    return fail(does_not_run());
  }
  if (!connection) return fail(starting.fail(connection.error()));
  // Small frames go out at once instead of being held back to be merged; a failure here costs only
  // delay.
  int on = 1;
  (void)::setsockopt(connection->socket->fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  // The number is taken only after the host has connected; a thread failure below still uses it
  // up.
  auto host = std::make_shared<ExtHostProcess>(++state.generation, starting.child);
  // The reader is the last of the two threads to start, so on failure it is not running and
  // starting.fail may reap the process. Closing the input first wakes a writer that may have
  // started.
  if (auto started = start_connection_threads(host, std::move(*connection), emitter); !started) {
    host->close_input();
    return fail(starting.fail(thread_error(started.error())));
  }
  if (auto started = start_stream_threads(*host, starting.pipes, emitter); !started) {
    // The connection reader reaps the host and reports its end.
    host->close_input();
    host->child()->kill();
    return fail(thread_error(started.error()));
  }
  // This share would otherwise keep the queue open until the return; the relay threads' shares now
  // decide when it closes.
  emitter.reset();

  std::shared_ptr<ExtHostProcess> replaced;
  {
    // The first step emptied state.host, so a host found here was put there by another start in
    // the meantime.
    std::lock_guard lock(state.host_lock);
    replaced = std::exchange(state.host, host);
  }
  // A start that overlapped this one: its host goes at once.
  if (replaced) {
    replaced->close_input();
    replaced->child()->kill();
  }
  return ExtHostStarted{host->generation(), pid, workspace::path_text(launch.node), *version,
                        workspace::path_text(launch.script)};
}

void exthost_shutdown(ExtHostState& state, std::chrono::milliseconds grace) {
  std::shared_ptr<ExtHostProcess> host;
  {
    std::lock_guard lock(state.host_lock);
    // The move empties state.host, so a second shutdown or a send finds no host while this one is
    // being stopped.
    host = std::move(state.host);
  }
  if (!host) return;
  host->close_input();
  auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline && !host->child()->exited()) std::this_thread::sleep_for(kStopPoll);
  // Sent once the host has exited or the grace is over; nothing waits afterwards, since the reader
  // thread does the reaping.
  host->child()->kill();
}

Status exthost_send(ExtHostState& state, std::uint32_t generation, const std::vector<std::string>& messages) {
  // Every size is checked before anything is queued, so one message over the limit refuses the
  // whole list.
  for (const auto& message : messages) {
    if (message.size() > kMaxHostMessage) return fail(CommandError::invalid_input("extension host message too large"));
  }
  std::shared_ptr<ExtHostProcess> host;
  {
    std::lock_guard lock(state.host_lock);
    // A copy keeps the host object alive outside the lock, even if a shutdown clears the state
    // meanwhile.
    host = state.host;
  }
  // After a restart from generation 3 to 4, a send that carries 3 fails here and does not reach
  // the new host.
  if (!host || host->generation() != generation) {
    return fail(CommandError::not_found("the extension host is not running"));
  }
  switch (lsp::queue_frames(*host->input(), messages, kMaxHostBacklog)) {
    case lsp::QueueOutcome::Queued:
      return {};
    case lsp::QueueOutcome::Backlog:
      return fail(CommandError::conflict(
          "The extension host is not reading its input. Restart it (Developer: Restart Extension Host)."));
    case lsp::QueueOutcome::Closed:
      return fail(CommandError::conflict("The extension host no longer accepts input."));
  }
  return {};
}

Result<ExtHostStarted> exthost_start(const ExtHostStartContext& context, std::optional<std::string_view> node_path,
                                     Channel channel) {
  auto script = exthost_script_path(program_folder());
  auto roots = context.workspace.roots();
  auto cwd = roots && !roots->empty() ? roots->front() : context.data_dir;
  std::error_code error;
  std::filesystem::create_directories(context.data_dir / "exthost", error);
  if (error) return fail(CommandError::io(error));
  auto node = find_node(node_path);
  if (node.problem) return fail(CommandError::not_found(*node.problem));

  auto queue = std::make_shared<EventQueue>();
  // Without its events thread the host still starts; its output is then lost.
  (void)platform::start_named_thread(kEventsThread, [queue, channel = std::move(channel)] {
    send_event_batches(*queue, channel);
  });
  // If this fails, the last emitter share goes with it, which closes the queue and lets the events
  // thread finish. The audit entry is written only for a start that succeeded.
  auto started = TRY(exthost_spawn(context.state, {*node.path, script, cwd}, std::make_shared<ExtHostEmitter>(queue)));
  audit_log_write(context.database, "exthost.start", started.node, started.script);
  return started;
}

}  // namespace zuvo::exthost
