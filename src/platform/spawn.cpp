#include "platform/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

namespace {

// A descriptor below 3 would be overwritten by (or, being close-on-exec, lost through) the dup2
// onto the standard streams; moves it above them.
int above_standard_streams(int fd) {
  if (fd >= 3) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return moved >= 0 ? moved : fd;
}

// Every descriptor above the standard streams closes at exec, whoever opened it without
// close-on-exec (libraries do): a leaked pty end would keep another terminal from ever ending, a
// leaked socket keeps a closed connection open. The report pipe stays usable until the exec.
void close_all_at_exec(int max_fd) {
  if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < max_fd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Everything below runs in the forked child: async-signal-safe calls only, no allocation.
[[noreturn]] void child_exec(const char* path, char* const* argv, char* const* envp, const char* cwd, int tty,
                             int report, int max_fd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  report = above_standard_streams(report);
  tty = above_standard_streams(tty);
  int error = 0;
  if (::setsid() < 0 || ::ioctl(tty, TIOCSCTTY, 0) < 0) error = errno;
  if (!error) {
    for (int fd = 0; fd < 3; ++fd) {
      if (::dup2(tty, fd) < 0) error = errno;
    }
  }
  if (!error && cwd[0] != '\0' && ::chdir(cwd) < 0) error = errno;
  if (!error) {
    close_all_at_exec(max_fd);
    ::execve(path, argv, envp);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

std::expected<pid_t, std::string> spawn_in_pty(const SpawnRequest& request) {
  // Prepared before the fork: the child must not allocate.
  std::string path = request.path;
  std::vector<std::string> argv_text;
  argv_text.reserve(request.args.size() + 1);
  argv_text.push_back(request.program);
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = request.env;
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string cwd = request.cwd.string();

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  UniqueFd report_read(pipe_fds[0]);
  UniqueFd report_write(pipe_fds[1]);

  rlimit files{};
  int max_fd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                   ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                   : 1 << 16;

  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(std::string(std::strerror(errno)));
  if (pid == 0) {
    child_exec(path.c_str(), argv.data(), envp.data(), cwd.c_str(), request.tty, report_write.get(), max_fd);
  }

  report_write.reset();
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    reap_child(pid);
    return std::unexpected(std::string(std::strerror(error)));
  }
  return pid;
}

bool wait_child_exit(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::optional<std::uint32_t> reap_child(pid_t pid) {
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got != pid) return std::nullopt;
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return std::nullopt;
}

}  // namespace zuvo::platform
