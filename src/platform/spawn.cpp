#include "platform/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/proc.hpp"
#include "platform/unique_fd.hpp"

extern char** environ;

namespace zuvo::platform {

namespace {

// A descriptor below 3 would be overwritten by (or, being close-on-exec, lost through) the dup2
// onto the standard streams; moves it above them.
int above_standard_streams(int fd, int lowest = 3) {
  if (fd >= lowest) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
  return moved >= 0 ? moved : fd;
}

// Every descriptor above the standard streams closes at exec, whoever opened it without
// close-on-exec (libraries do): a leaked pty end would keep another terminal from ever ending, a
// leaked socket keeps a closed connection open. The report pipe stays usable until the exec.
void close_all_at_exec(int first, int max_fd) {
  if (::close_range(static_cast<unsigned>(first), ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = first; fd < max_fd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// What the child's standard streams become: the pty slave for all three, or one descriptor each.
struct ChildStreams {
  int tty = -1;
  int in = -1;
  int out = -1;
  int err = -1;
  // Descriptors that become 3, 4, ... in the child.
  const int* extra = nullptr;
  int extra_count = 0;
};

// argv and envp as execve takes them, owning their text.
struct ExecVectors {
  ExecVectors(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
      : argv_text(args.size() + 1), env_text(env) {
    argv_text[0] = program;
    std::copy(args.begin(), args.end(), argv_text.begin() + 1);
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> argv_text;
  std::vector<std::string> env_text;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// Everything below runs in the forked child: async-signal-safe calls only, no allocation.
[[noreturn]] void child_exec(const char* path, char* const* argv, char* const* envp, const char* cwd,
                             ChildStreams streams, int report, int max_fd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  // Everything still needed is first moved above the descriptors the child will be handed.
  const int lowest = 3 + streams.extra_count;
  report = above_standard_streams(report, lowest);
  int targets[3] = {streams.in, streams.out, streams.err};
  if (streams.tty >= 0) {
    streams.tty = above_standard_streams(streams.tty, lowest);
    targets[0] = targets[1] = targets[2] = streams.tty;
  } else {
    for (int& fd : targets) fd = above_standard_streams(fd, lowest);
  }
  int extra[16];
  for (int i = 0; i < streams.extra_count; ++i) extra[i] = above_standard_streams(streams.extra[i], lowest);
  int error = 0;
  if (::setsid() < 0) error = errno;
  if (!error && streams.tty >= 0 && ::ioctl(streams.tty, TIOCSCTTY, 0) < 0) error = errno;
  if (!error) {
    for (int fd = 0; fd < 3; ++fd) {
      if (::dup2(targets[fd], fd) < 0) error = errno;
    }
    for (int i = 0; i < streams.extra_count && !error; ++i) {
      if (::dup2(extra[i], 3 + i) < 0) error = errno;
    }
  }
  if (!error && cwd[0] != '\0' && ::chdir(cwd) < 0) error = errno;
  if (!error) {
    close_all_at_exec(lowest, max_fd);
    ::execve(path, argv, envp);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Forks and execs; the pid once execve has succeeded, else the system's error number.
std::expected<pid_t, int> fork_exec(const std::string& program, const std::string& path,
                                            const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                            const std::vector<std::string>& env, ChildStreams streams) {
  // Prepared before the fork: the child must not allocate.
  ExecVectors vectors(program, args, env);
  std::string cwd_text = cwd.string();

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  UniqueFd report_read(pipe_fds[0]);
  UniqueFd report_write(pipe_fds[1]);

  rlimit files{};
  int max_fd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                   ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                   : 1 << 16;

  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(errno);
  if (pid == 0) {
    child_exec(path.c_str(), vectors.argv.data(), vectors.envp.data(), cwd_text.c_str(), streams, report_write.get(), max_fd);
  }

  report_write.reset();
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    reap_child(pid);
    return std::unexpected(error);
  }
  return pid;
}

// posix_spawn's attributes and file actions, destroyed with the scope.
class SpawnPlan {
 public:
  SpawnPlan() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnPlan() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  posix_spawnattr_t* attributes() { return &attributes_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// Starts a child with piped streams through posix_spawn, which glibc runs on a vfork-style clone:
// no copy of this process's page tables, which in a large process costs more than the child's own
// work for a short git run. The child leads a new session, has every signal at its default and
// none blocked, and keeps only its standard streams and `extra` (at 3, 4, ...).
std::expected<pid_t, int> spawn_with_pipes(const std::string& program, const std::string& path,
                                           const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                           const std::vector<std::string>& env, ChildStreams streams) {
  ExecVectors vectors(program, args, env);

  // The dup2 actions run in order: a source below the targets would be overwritten before use.
  const int lowest = 3 + streams.extra_count;
  std::vector<UniqueFd> moved;
  auto safe_source = [&](int fd) {
    if (fd >= lowest) return fd;
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
    if (copy < 0) return -1;
    moved.emplace_back(copy);
    return copy;
  };
  int sources[3] = {safe_source(streams.in), safe_source(streams.out), safe_source(streams.err)};
  int extra[16];
  for (int i = 0; i < streams.extra_count; ++i) extra[i] = safe_source(streams.extra[i]);
  for (int fd : sources) {
    if (fd < 0) return std::unexpected(errno);
  }
  for (int i = 0; i < streams.extra_count; ++i) {
    if (extra[i] < 0) return std::unexpected(errno);
  }

  SpawnPlan plan;
  sigset_t all;
  ::sigfillset(&all);
  sigset_t none;
  ::sigemptyset(&none);
  int error = ::posix_spawnattr_setflags(plan.attributes(),
                                         POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (!error) error = ::posix_spawnattr_setsigdefault(plan.attributes(), &all);
  if (!error) error = ::posix_spawnattr_setsigmask(plan.attributes(), &none);
  for (int fd = 0; fd < 3 && !error; ++fd) error = ::posix_spawn_file_actions_adddup2(plan.actions(), sources[fd], fd);
  for (int i = 0; i < streams.extra_count && !error; ++i) {
    error = ::posix_spawn_file_actions_adddup2(plan.actions(), extra[i], 3 + i);
  }
  if (!error && !cwd.empty()) error = ::posix_spawn_file_actions_addchdir_np(plan.actions(), cwd.c_str());
  if (!error) error = ::posix_spawn_file_actions_addclosefrom_np(plan.actions(), lowest);
  if (error) return std::unexpected(error);

  pid_t pid = -1;
  error = ::posix_spawn(&pid, path.c_str(), plan.actions(), plan.attributes(), vectors.argv.data(), vectors.envp.data());
  if (error) return std::unexpected(error);
  return pid;
}

// A close-on-exec pipe: read end, write end.
std::expected<std::pair<UniqueFd, UniqueFd>, int> cloexec_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

std::expected<pid_t, std::string> spawn_in_pty(const SpawnRequest& request) {
  auto pid = fork_exec(request.program, request.path, request.args, request.cwd, request.env,
                       ChildStreams{.tty = request.tty});
  if (!pid) return std::unexpected(std::string(std::strerror(pid.error())));
  return *pid;
}

std::expected<PipedChild, int> spawn_piped(const PipedSpawnRequest& request) {
  UniqueFd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_device) return std::unexpected(errno);
  PipedChild child;
  ChildStreams streams{.in = request.stdin_source >= 0 ? request.stdin_source : null_device.get(),
                       .out = null_device.get(),
                       .err = null_device.get()};
  // The child's ends close in this process when the locals go; the parent's ends are kept.
  UniqueFd child_in, child_out, child_err;
  if (request.pipe_stdin) {
    auto pipe = cloexec_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    child_in = std::move(pipe->first);
    child.stdin_fd = std::move(pipe->second);
    streams.in = child_in.get();
  }
  if (request.pipe_stdout) {
    auto pipe = cloexec_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    child.stdout_fd = std::move(pipe->first);
    child_out = std::move(pipe->second);
    streams.out = child_out.get();
  }
  if (request.pipe_stderr) {
    auto pipe = cloexec_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    child.stderr_fd = std::move(pipe->first);
    child_err = std::move(pipe->second);
    streams.err = child_err.get();
  }
  if (request.extra_pipes.size() > 16) return std::unexpected(EMFILE);
  std::vector<UniqueFd> child_extra;
  std::vector<int> extra_fds;
  for (bool child_reads : request.extra_pipes) {
    auto pipe = cloexec_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    child_extra.push_back(child_reads ? std::move(pipe->first) : std::move(pipe->second));
    child.extra_fds.push_back(child_reads ? std::move(pipe->second) : std::move(pipe->first));
    extra_fds.push_back(child_extra.back().get());
  }
  streams.extra = extra_fds.data();
  streams.extra_count = static_cast<int>(extra_fds.size());
  auto pid = spawn_with_pipes(request.program, request.path, request.args, request.cwd, request.env, streams);
  if (!pid) return std::unexpected(pid.error());
  child.pid = *pid;
  return child;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) env.emplace_back(*entry);
  return env;
}

void kill_session_tree(pid_t leader) {
  const pid_t roots[] = {leader};
  auto records = descendants_of(read_process_table(), roots);
  ::kill(-leader, SIGKILL);
  // No wait for the killed ones to be reaped: they are the leader's children until its owner reaps
  // it, so they could only come to this program afterwards, where its orphan reaper takes them.
  kill_recorded(records, 0);
}

bool wait_child_exit(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool child_exited(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) != 0) {
    if (errno != EINTR) return true;  // not our child any more: nothing left to wait for
  }
  return info.si_pid == pid;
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
