/*
 * Starts language server processes, relays what they print as events and keeps their sessions
 * reachable by number. A started server has three threads: one writes queued frames to its input,
 * one sends output frames as "message" events, one sends stderr lines as "log" events. The output
 * thread also closes the session down: it takes it out of the registry, reaps the process and
 * sends "exit". The session is shared by pointer, and when the last pointer goes, its destructor
 * releases the writer thread.
 */
#include "lsp/registry.hpp"

#include <fcntl.h>

#include <cstring>

#include "lsp/server_pipe.hpp"
#include "lsp/stderr_lines.hpp"
#include "platform/named_thread.hpp"
#include "platform/spawn.hpp"

namespace zuvo::lsp {

namespace {

nlohmann::json text_event(std::string_view kind, std::string data) {
  return {{"event", kind}, {"data", std::move(data)}};
}

// The output thread: messages until the output ends or cannot be read, then the server's end. The
// pipe is closed only once the server has been reaped, so a live server never writes into a
// closed pipe.
void relay_output(const std::shared_ptr<LspRegistry>& registry, std::shared_ptr<LspSession> session,
                  platform::UniqueFd output, platform::UniqueFd exit_fd, const Channel& channel) {
  ServerPipe pipe(output.get(), exit_fd.get());
  FrameReader reader(pipe, kPipeBuffer);
  bool failed = false;
  while (true) {
    auto read = reader.next();
    if (read.kind == FrameRead::Kind::Message) {
      channel.send(text_event("message", std::move(read.text)));
      continue;
    }
    if (read.kind == FrameRead::Kind::Error) {
      channel.send(text_event("log", "[zuvo] protocol error: " + read.text));
      failed = true;
    }
    break;
  }
  const auto& process = session->process();
  if (!process->exits_within(std::chrono::duration_cast<std::chrono::milliseconds>(kEndGrace))) {
    // After a protocol error the log already says why the server is stopped, so the kill adds no
    // second line.
    if (!failed) channel.send(text_event("log", "[zuvo] the server closed its output but kept running; it was stopped"));
    process->kill();
  }
  // From here `lsp_send` and `lsp_stop` no longer find the session, though a caller that looked it
  // up earlier may still hold it.
  registry->remove(session->number());
  auto code = process->wait_and_reap();
  // Without an exit code the event carries null, so a receiver must accept both a number and null.
  channel.send({{"event", "exit"}, {"code", code ? nlohmann::json(*code) : nlohmann::json(nullptr)}});
  output.reset();
  // Drops this thread's reference. Unless a caller still holds one, the destructor runs now and
  // the writer thread ends.
  session.reset();
}

// Passes stderr on in chunks, which may break anywhere, as `StderrLines` joins the pieces of a
// line. A read error ends the relay just as the end of the stream does, without an event. The
// thread runs apart from the output thread, so its last "log" events can arrive after "exit".
void relay_errors(platform::UniqueFd errors, platform::UniqueFd exit_fd, const Channel& channel) {
  ServerPipe pipe(errors.get(), exit_fd.get());
  StderrLines lines([&channel](std::string line) { channel.send(text_event("log", std::move(line))); });
  std::string chunk(kPipeBuffer, '\0');
  while (true) {
    auto got = pipe.read_some(chunk.data(), chunk.size());
    if (!got || *got == 0) break;
    lines.feed(std::string_view(chunk.data(), *got));
  }
  lines.finish();
}

// A server whose session could not be set up: killed and reaped here, as no thread will.
CommandError abandon(platform::OwnedChild& process, const CommandError& error) {
  // The kill comes first, so that the wait below is not for a server that is still running.
  process.kill();
  (void)process.wait_and_reap();
  return CommandError::internal(error.detail());
}

}  // namespace

void LspRegistry::insert(std::shared_ptr<LspSession> session) {
  std::lock_guard lock(mutex_);
  auto number = session->number();
  sessions_[number] = std::move(session);
}

// The returned pointer keeps the session alive even if the output thread removes it from the map
// meanwhile.
std::shared_ptr<LspSession> LspRegistry::find(std::uint32_t number) const {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(number);
  return found == sessions_.end() ? nullptr : found->second;
}

std::shared_ptr<LspSession> LspRegistry::remove(std::uint32_t number) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(number);
  if (found == sessions_.end()) return nullptr;
  // Moved out rather than destroyed by the erase, so a last reference is dropped by the caller,
  // after the registry's lock is released.
  auto session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

// Gives a copy, so `lsp_stop_all` can kill processes without holding the lock that the output
// threads need for their removals.
std::vector<std::shared_ptr<LspSession>> LspRegistry::all() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<LspSession>> out;
  for (const auto& [number, session] : sessions_) out.push_back(session);
  return out;
}

Result<std::uint32_t> lsp_spawn(const std::shared_ptr<LspRegistry>& registry, std::atomic<std::uint32_t>& last_id,
                                const LspServer& server, const std::filesystem::path& root, Channel channel) {
  if (!server.command) return fail(CommandError::not_found(server.name + " is not installed (" + server.install_hint + ")"));
  auto spawned = platform::spawn_piped({.program = server.command->string(),
                                        .path = server.command->string(),
                                        .args = server.args,
                                        .cwd = root,
                                        .env = platform::current_environment()});
  if (!spawned) return fail(CommandError::internal("could not start " + server.name + ": " + std::strerror(spawned.error())));
  // Taken only after the spawn succeeded, so a program that cannot be started uses up no number. A
  // failure further down does use one.
  auto number = ++last_id;
  auto process = std::make_shared<platform::OwnedChild>(spawned->pid);
  // Each reading thread gets an exit descriptor of its own to close. Both are opened before any
  // thread exists that could reap the process.
  auto output_exit = process->open_exit_fd();
  auto errors_exit = process->open_exit_fd();
  auto session = std::make_shared<LspSession>(number, process);
  auto suffix = std::to_string(number);

  // Only this end turns non-blocking, so a writer waiting on a full pipe still hears a release.
  int flags = ::fcntl(spawned->stdin_fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(spawned->stdin_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    return fail(abandon(*process, CommandError::internal(std::strerror(errno))));
  }
  // Behind a shared pointer the descriptor can be moved out of a lambda that is not `mutable`, and
  // the lambda stays copyable.
  auto started = platform::start_named_thread(
      "zuvo-lsp-in-" + suffix,
      [input = session->input(), fd = std::make_shared<platform::UniqueFd>(std::move(spawned->stdin_fd))] {
        write_frames(input, std::move(*fd));
      });
  if (!started) return fail(abandon(*process, started.error()));

  // Must come before the output thread starts, because that thread does the removal. For a server
  // that ends at once, the other order could remove first and insert afterwards, leaving a dead
  // session in the map.
  registry->insert(session);
  started = platform::start_named_thread(
      "zuvo-lsp-out-" + suffix,
      [registry, session, channel, fd = std::make_shared<platform::UniqueFd>(std::move(spawned->stdout_fd)),
       exit_fd = std::make_shared<platform::UniqueFd>(std::move(output_exit))]() mutable {
        relay_output(registry, std::move(session), std::move(*fd), std::move(*exit_fd), channel);
      });
  if (!started) {
    // The writer is already running here; it ends once the last reference to the session is gone.
    registry->remove(number);
    return fail(abandon(*process, started.error()));
  }
  started = platform::start_named_thread(
      "zuvo-lsp-err-" + suffix,
      [channel, fd = std::make_shared<platform::UniqueFd>(std::move(spawned->stderr_fd)),
       exit_fd = std::make_shared<platform::UniqueFd>(std::move(errors_exit))] {
        relay_errors(std::move(*fd), std::move(*exit_fd), channel);
      });
  // No `abandon` in this case: the output thread is running and reaps the process itself. The
  // channel can therefore still carry events, "exit" among them, for a start that returned an
  // error.
  if (!started) {
    // The output thread sees the end and reports the exit.
    session->stop();
    return fail(CommandError::internal(started.error().detail()));
  }
  return number;
}

Status lsp_send(LspRegistry& registry, std::uint32_t number, std::string_view message) {
  if (message.size() > kMaxSend) return fail(CommandError::invalid_input("language server message too large"));
  auto session = registry.find(number);
  if (!session) return fail(CommandError::not_found("language server session " + std::to_string(number)));
  return session->send(message);
}

void lsp_stop(LspRegistry& registry, std::uint32_t number) {
  if (auto session = registry.find(number)) session->stop();
}

void lsp_stop_all(LspRegistry& registry) {
  for (const auto& session : registry.all()) session->stop();
}

}  // namespace zuvo::lsp
