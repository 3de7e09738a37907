#include "agents/probe_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "common/utf8.hpp"
#include "platform/spawn.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::agents {

namespace {

using Clock = std::chrono::steady_clock;
using platform::UniqueFd;

constexpr auto kPollTick = std::chrono::milliseconds(40);  // only without a pidfd
constexpr auto kStdoutGrace = std::chrono::seconds(1);
constexpr auto kStderrGrace = std::chrono::milliseconds(500);

std::string os_error_text(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

// One output pipe of the program, read without blocking; keeps at most `cap` bytes.
struct OutputStream {
  UniqueFd fd;
  std::string bytes;
  bool open() const { return static_cast<bool>(fd); }

  void drain(std::size_t cap) {
    char buffer[8192];
    // Bounded per call so that a flood on one pipe cannot starve the other or the clock.
    for (int reads = 0; reads < 64 && fd; ++reads) {
      ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got > 0) {
        auto keep = std::min(static_cast<std::size_t>(got), cap - std::min(cap, bytes.size()));
        bytes.append(buffer, keep);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      fd.reset();  // end of the pipe, or a read error: what came so far stays
    }
  }
};

// The exit code once the child has ended (and is reaped), none while it runs; an error number when
// it cannot be asked.
std::expected<std::optional<int>, int> poll_exit(pid_t pid) {
  while (true) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (info.si_pid != pid) return std::optional<int>{};
    return std::optional<int>(info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status);
  }
}

// The probe's session and every descendant it had, then the probe itself reaped.
void kill_probe_tree(pid_t pid) {
  platform::kill_session_tree(pid);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Waits for readable output or the child's end, at most until `until`.
void wait_for_activity(std::array<OutputStream*, 2> streams, int pidfd, Clock::time_point until) {
  std::array<pollfd, 3> fds{};
  nfds_t count = 0;
  for (auto* stream : streams) {
    if (stream->open()) fds[count++] = pollfd{stream->fd.get(), POLLIN, 0};
  }
  if (pidfd >= 0) fds[count++] = pollfd{pidfd, POLLIN, 0};
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  if (pidfd < 0) left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(kPollTick));
  ::poll(fds.data(), count, static_cast<int>(std::max<std::int64_t>(0, left.count())));
}

}  // namespace

std::string probe_timeout_text(std::chrono::milliseconds limit) {
  return fmt::format("no answer within {}s", std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

std::expected<ProbeOutput, std::string> run_with_timeout(const std::filesystem::path& program,
                                                         const std::vector<std::string>& args,
                                                         const ProbeLimits& limits) {
  auto child = platform::spawn_piped(platform::PipedSpawnRequest{.program = program.string(),
                                                                .path = program.string(),
                                                                .args = args,
                                                                .env = platform::current_environment(),
                                                                .pipe_stdin = false});
  if (!child) return std::unexpected(os_error_text(child.error()));
  for (auto* fd : {&child->stdout_fd, &child->stderr_fd}) ::fcntl(fd->get(), F_SETFL, O_NONBLOCK);
  const pid_t pid = child->pid;
  OutputStream out{std::move(child->stdout_fd), {}};
  OutputStream err{std::move(child->stderr_fd), {}};
  std::array<OutputStream*, 2> streams{&out, &err};
  auto drain_all = [&] {
    for (auto* stream : streams) stream->drain(limits.output_bytes);
  };
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  const auto start = Clock::now();
  const auto deadline = start + limits.time_limit;
  std::optional<int> exit_code;
  while (true) {
    auto ended = poll_exit(pid);
    if (!ended) return std::unexpected(os_error_text(ended.error()));
    if (*ended) {
      exit_code = **ended;
      break;
    }
    if (Clock::now() > deadline) {
      kill_probe_tree(pid);
      return std::unexpected(probe_timeout_text(limits.time_limit));
    }
    wait_for_activity(streams, pidfd.get(), deadline + std::chrono::milliseconds(1));
    drain_all();
  }

  // Output still held open by a child of the program counts as not delivered.
  auto collect = [&](OutputStream& stream, Clock::time_point until) {
    while (stream.open() && Clock::now() < until) {
      wait_for_activity(streams, -1, until);
      drain_all();
    }
    drain_all();
    if (stream.open()) {
      stream.bytes.clear();
      stream.fd.reset();
    }
  };
  collect(out, std::max(deadline, Clock::now() + kStdoutGrace));
  collect(err, Clock::now() + kStderrGrace);

  ProbeOutput output;
  output.status = fmt::format("exit code: {}", *exit_code);
  output.stdout_text = repair_utf8(out.bytes);
  output.stderr_text = repair_utf8(err.bytes);
  output.success = *exit_code == 0;
  return output;
}

}  // namespace zuvo::agents
