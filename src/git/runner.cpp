#include "git/runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "git/untrusted.hpp"
#include "platform/program_lookup.hpp"
#include "platform/spawn.hpp"
#include "platform/unique_fd.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::UniqueFd;

// After git has ended, how long output held open by something it started may keep the answer.
constexpr auto kOutputGrace = std::chrono::seconds(3);
constexpr std::string_view kGitHost = "git-scm.com";

std::string os_error_text(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

// The program's environment with git's two fixed variables and the caller's one, each replacing an
// inherited entry of the same name. The program's own environment is never changed.
std::vector<std::string> child_environment(const std::optional<GitEnvVar>& extra,
                                           std::span<const GitEnvVar> more = {}) {
  std::vector<std::pair<std::string, std::string>> set = {{"GIT_TERMINAL_PROMPT", "0"}, {"GIT_OPTIONAL_LOCKS", "0"}};
  if (extra) set.emplace_back(extra->name, extra->value);
  for (const auto& variable : more) set.emplace_back(variable.name, variable.value);
  std::vector<std::string> env;
  for (auto& entry : platform::current_environment()) {
    auto name = std::string_view(entry).substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : set) replaced = replaced || name == key;
    if (!replaced) env.push_back(std::move(entry));
  }
  for (const auto& [key, value] : set) env.push_back(key + "=" + value);
  return env;
}

struct Stream {
  UniqueFd fd;
  std::string bytes;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  bool over_limit = false;

  // Reads what is there without blocking, until a read comes back short (the pipe is empty);
  // closes the stream at its end or on a read error (what came so far stays).
  void drain() {
    char buffer[65536];
    for (int reads = 0; reads < 64 && fd; ++reads) {
      ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit) over_limit = true;
        if (static_cast<std::size_t>(got) < sizeof buffer) return;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      fd.reset();
    }
  }
};

// `bytes` in an anonymous in-memory file, positioned at its start: git reads it at its own pace,
// and no pipe can fill up while this thread waits for git's output.
std::expected<UniqueFd, int> input_file(std::string_view bytes) {
  UniqueFd fd(::memfd_create("zuvo-git-input", MFD_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return std::unexpected(wrote < 0 ? errno : EIO);
    done += static_cast<std::size_t>(wrote);
  }
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return std::unexpected(errno);
  return fd;
}

// Exit code once git has ended (left unreaped, so its pid and group stay its own), none while it
// runs, or the error number when it cannot be asked.
std::expected<std::optional<std::int32_t>, int> poll_exit(pid_t pid) {
  while (true) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (info.si_pid != pid) return std::optional<std::int32_t>{};
    return std::optional<std::int32_t>(info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status);
  }
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// git's session and every descendant recorded before, then git reaped.
void kill_git_tree(pid_t pid) {
  platform::kill_session_tree(pid);
  reap(pid);
}

// Sleeps until output arrives, git ends (its pidfd), or `until`, then reads the streams that woke
// it; true when the pidfd says git has ended.
bool wait_and_drain(Stream& out, Stream& err, int pidfd, Clock::time_point until) {
  std::array<pollfd, 3> fds{};
  std::array<Stream*, 2> polled{};
  nfds_t streams = 0;
  for (auto* stream : {&out, &err}) {
    if (!stream->fd) continue;
    polled[streams] = stream;
    fds[streams++] = pollfd{stream->fd.get(), POLLIN, 0};
  }
  nfds_t count = streams;
  if (pidfd >= 0) fds[count++] = pollfd{pidfd, POLLIN, 0};
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  // Without a pidfd the end of git is noticed by polling, at most 20 ms late.
  if (pidfd < 0) left = std::min<std::int64_t>(left, 20);
  if (::poll(fds.data(), count, static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000))) <= 0) return false;
  for (nfds_t i = 0; i < streams; ++i) {
    if (fds[i].revents != 0) polled[i]->drain();
  }
  return pidfd >= 0 && fds[count - 1].revents != 0;
}

Result<GitOutput> run_child(const fs::path& folder, std::span<const std::string> args, RepoTrust trust,
                            const GitRunOptions& options, std::span<const GitEnvVar> more_env = {});

// The folder holding the `.git` that git finds from `folder`, or none.
std::optional<fs::path> discovered_top(const fs::path& folder) {
  std::error_code ignored;
  for (auto at = folder.lexically_normal(); !at.empty(); at = at.parent_path()) {
    if (fs::exists(at / ".git", ignored)) return at;
    if (at == at.root_path()) break;
  }
  return std::nullopt;
}

// The environment that switches off every program the repository's configuration names (see
// `untrusted_overrides`), or the refusal of a work tree the configuration moves elsewhere: status
// and diffs would read files outside the folder.
Result<std::vector<GitEnvVar>> untrusted_environment(const fs::path& folder) {
  // The names come from the configuration git itself reads, includes and all; listing them runs
  // nothing.
  const std::vector<std::string> query = {"config", "-z", "--get-regexp", std::string(kUntrustedConfigPattern)};
  auto listed = run_child(folder, query, RepoTrust::Trusted, {});
  std::string entries = listed && listed->status == 0 ? std::move(listed->stdout_bytes) : std::string();
  if (auto configured = config_value(entries, "core.worktree")) {
    const std::vector<std::string> top_query = {"rev-parse", "--show-toplevel"};
    auto top = require_success(run_child(folder, top_query, RepoTrust::Trusted, {}));
    // Where git cannot say, the setting as written is what the refusal names.
    fs::path work_tree(top ? trimmed_text(repair_utf8(top->stdout_bytes)) : *configured);
    auto natural = discovered_top(folder);
    std::error_code ignored;
    if (!top || !natural || !fs::equivalent(*natural, work_tree, ignored)) {
      return fail(CommandError::git("Trust this folder to use its git settings: its configuration points the work "
                                    "tree at another folder (" + workspace::path_text(work_tree) + ")."));
    }
  }
  auto overrides = untrusted_overrides(entries);
  std::vector<GitEnvVar> env = {{"GIT_CONFIG_COUNT", std::to_string(overrides.size())}};
  for (std::size_t i = 0; i < overrides.size(); ++i) {
    env.push_back({"GIT_CONFIG_KEY_" + std::to_string(i), std::move(overrides[i].key)});
    env.push_back({"GIT_CONFIG_VALUE_" + std::to_string(i), std::move(overrides[i].value)});
  }
  return env;
}

Result<GitOutput> run_child(const fs::path& folder, std::span<const std::string> args, RepoTrust trust,
                            const GitRunOptions& options, std::span<const GitEnvVar> more_env) {
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) return fail(git_spawn_error(folder, ENOTDIR));
  auto program = platform::find_on_path("git");
  if (!program) return fail(git_spawn_error(folder, ENOENT));
  std::vector<GitEnvVar> env(more_env.begin(), more_env.end());
  if (trust == RepoTrust::Untrusted) {
    auto untrusted = untrusted_environment(folder);
    if (!untrusted) return fail(untrusted.error());
    env.insert(env.end(), untrusted->begin(), untrusted->end());
  }

  UniqueFd input;
  if (!options.input.empty()) {
    auto made = input_file(options.input);
    if (!made) return fail(CommandError::git(os_error_text(made.error())));
    input = std::move(*made);
  }
  auto argv = git_leading_args(folder, trust);
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = platform::spawn_piped(platform::PipedSpawnRequest{.program = "git",
                                                                .path = program->string(),
                                                                .args = std::move(argv),
                                                                .cwd = folder,
                                                                .env = child_environment(options.extra_env, env),
                                                                .pipe_stdin = false,
                                                                .stdin_source = input ? input.get() : -1});
  if (!child) return fail(git_spawn_error(folder, child.error()));
  const pid_t pid = child->pid;
  Stream out{std::move(child->stdout_fd), {}, options.stdout_limit};
  Stream err{std::move(child->stderr_fd), {}};
  for (auto* stream : {&out, &err}) ::fcntl(stream->fd.get(), F_SETFL, O_NONBLOCK);
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  const auto deadline = Clock::now() + std::chrono::seconds(options.timeout_secs);
  std::int32_t status = 0;
  // With a pidfd, git's end is asked for only once the pidfd says it came (it does for an end that
  // came before it was opened, too).
  bool may_have_ended = !pidfd;
  while (true) {
    if (may_have_ended) {
      auto ended = poll_exit(pid);
      if (!ended) {
        kill_git_tree(pid);
        return fail(CommandError::git(os_error_text(ended.error())));
      }
      if (*ended) {
        status = **ended;
        break;
      }
    }
    if (out.over_limit) {
      kill_git_tree(pid);
      return GitOutput{std::move(out.bytes), std::move(err.bytes), 128 + SIGKILL, true};
    }
    if (Clock::now() >= deadline) {
      kill_git_tree(pid);
      return fail(CommandError::git(git_timeout_text(args, options.timeout_secs)));
    }
    may_have_ended = wait_and_drain(out, err, pidfd.get(), deadline) || !pidfd;
  }

  // A descendant that inherited a pipe may hold it open long after git ended: wait a little, then
  // stop git's group and answer with what came.
  const auto grace = Clock::now() + kOutputGrace;
  while ((out.fd || err.fd) && !out.over_limit && Clock::now() < grace) wait_and_drain(out, err, -1, grace);
  if (out.fd || err.fd) {
    ::kill(-pid, SIGKILL);
    out.drain();
    err.drain();
  }
  reap(pid);
  GitOutput output{std::move(out.bytes), std::move(err.bytes), status, out.over_limit};
  return output;
}

}  // namespace

std::vector<std::string> git_leading_args(const fs::path&, RepoTrust) {
  // An untrusted run's overrides travel in the environment (see untrusted_environment).
  return {"-c", "core.quotepath=off", "-c", "color.ui=false"};
}

Result<GitOutput> run_git_with(const fs::path& folder, std::span<const std::string> args, RepoTrust trust,
                               const GitRunOptions& options) {
  return run_child(folder, args, trust, options);
}

Result<GitOutput> run_git_env(const fs::path& folder, std::span<const std::string> args, RepoTrust trust,
                              std::span<const GitEnvVar> env) {
  return run_child(folder, args, trust, {}, env);
}

Result<GitOutput> run_git(const fs::path& folder, std::span<const std::string> args, RepoTrust trust,
                          std::optional<GitEnvVar> extra_env) {
  return run_child(folder, args, trust, {.extra_env = std::move(extra_env)});
}

Result<GitOutput> run_git_timeout(const fs::path& folder, std::span<const std::string> args,
                                  std::uint32_t timeout_secs, RepoTrust trust, std::optional<GitEnvVar> extra_env) {
  return run_child(folder, args, trust, {.timeout_secs = timeout_secs, .extra_env = std::move(extra_env)});
}

CommandError git_exit_error(const GitOutput& output) {
  auto text = trimmed_text(output.stderr_bytes);
  if (text.empty()) text = fmt::format("git exited with exit code: {}", output.status);
  return CommandError::git(std::move(text));
}

Result<GitOutput> require_success(Result<GitOutput> output) {
  if (output && output->status != 0) return fail(git_exit_error(*output));
  return output;
}

Result<std::string> git_stdout(const fs::path& folder, std::span<const std::string> args, RepoTrust trust,
                               std::optional<GitEnvVar> extra_env) {
  auto output = require_success(run_git(folder, args, trust, std::move(extra_env)));
  if (!output) return fail(output.error());
  return repair_utf8(output->stdout_bytes);
}

Result<std::string> git_stdout(const fs::path& folder, std::initializer_list<std::string_view> args,
                               RepoTrust trust) {
  std::vector<std::string> list(args.begin(), args.end());
  return git_stdout(folder, list, trust);
}

CommandError git_spawn_error(const fs::path& folder, int error) {
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    return CommandError::git("folder does not exist: " + workspace::path_text(folder));
  }
  if (error == ENOENT) return CommandError::git(fmt::format("not found on PATH. Install it from {} to use Source Control", kGitHost));
  return CommandError::git(os_error_text(error));
}

std::string git_subcommand(std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-c") {
      ++i;
      continue;
    }
    if (!args[i].starts_with("-")) return repair_utf8(args[i]);
  }
  return {};
}

std::string git_timeout_text(std::span<const std::string> args, std::uint32_t timeout_secs) {
  return fmt::format(
      "git {} did not finish within {} s and was stopped. If it left .git/index.lock behind, delete that file "
      "once no other git process is running.",
      git_subcommand(args), timeout_secs);
}

}  // namespace zuvo::git
