/*
 * Runs the program with its output on a pipe and collects the answer until the output ends, the
 * size limit is reached or the time is up. All three ways out of the loop lead through the same
 * ending of the child, and only then is the text judged. A return placed between the start and
 * that ending would leave the child behind.
 */
#include "update/version_probe.hpp"

#include <poll.h>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/spawn.hpp"

namespace zuvo::update {

namespace {

constexpr std::size_t kAnswerMax = 4096;
constexpr std::string_view kPrefix = "zuvoforge ";

}  // namespace

std::expected<std::string, std::string> probe_version(const std::filesystem::path& program,
                                                      std::chrono::milliseconds timeout) {
  auto child = platform::spawn_piped({.program = program.string(),
                                      .path = program.string(),
                                      .args = {"--version"},
                                      .env = platform::current_environment(),
                                      .pipe_stdin = false,
                                      .pipe_stderr = false});
  if (!child) return std::unexpected("the new release's program could not be started: " + std::string(std::strerror(child.error())));
  std::string answer;
  // One deadline covers the whole answer, so output that trickles in does not extend it, and a
  // steady clock ignores changes of the system time.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timed_out = false;
  // The size is tested before a read of up to 512 bytes, so the answer can reach 4607 bytes, not
  // just 4096.
  while (answer.size() < kAnswerMax) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd watch{.fd = child->stdout_fd.get(), .events = POLLIN};
    // A poll that timed out or was interrupted goes back to the deadline test, which decides
    // whether to wait on.
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    ssize_t got = ::read(child->stdout_fd.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  // Needed after a complete answer too, since the end of the output does not prove that the
  // program has exited.
  platform::kill_session_tree(child->pid);
  platform::wait_child_exit(child->pid);
  platform::reap_child(child->pid);
  if (timed_out) return std::unexpected("the new release's program did not answer --version in time");
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  // Trailing line ends are gone by now, so a newline found here means a second line: "zuvoforge
  // 1.2.0\n" passes and gives "1.2.0".
  if (!answer.starts_with(kPrefix) || answer.find('\n') != std::string::npos) {
    return std::unexpected("the new release's program did not answer --version");
  }
  return answer.substr(kPrefix.size());
}

}  // namespace zuvo::update
