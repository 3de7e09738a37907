#include "verifier/verification.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "common/command_error.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/random.hpp"
#include "platform/spawn.hpp"

namespace zuvo::verifier {

namespace {

constexpr std::size_t kReadSize = 8192;
constexpr std::size_t kBufferHigh = 2 * kVerificationOutputLimit;
constexpr int kPollMs = 100;
// How long output held open by a background child is still read after the command ended.
constexpr std::chrono::milliseconds kDrainLimit{300};
constexpr std::string_view kMarkerName = "ZUVO_VERIFY_JOB";
// Waits until descriptor 3 reaches its end, closes it, and runs the command (its one argument) as
// `sh -c` would.
constexpr std::string_view kGatedCommand = "read -r _ <&3; exec 3<&-; exec /bin/sh -c \"$1\" sh";

using Clock = std::chrono::steady_clock;

// Reads both pipes into one bounded buffer.
class OutputCollector {
 public:
  // `exit_fd` (a pidfd) only wakes the wait when the command ends; it is never read.
  OutputCollector(platform::UniqueFd out, platform::UniqueFd err, int exit_fd) : exit_fd_(exit_fd) {
    fds_[0] = std::move(out);
    fds_[1] = std::move(err);
  }

  bool open() const { return fds_[0] || fds_[1]; }

  // Waits up to `wait_ms` for output and reads what is there.
  void read_for(int wait_ms) {
    std::array<pollfd, 3> polls{};
    nfds_t count = 0;
    std::array<int, 3> which{};
    for (int i = 0; i < 2; ++i) {
      if (!fds_[i]) continue;
      polls[count] = {fds_[i].get(), POLLIN, 0};
      which[count++] = i;
    }
    const nfds_t pipes = count;
    if (exit_fd_ >= 0 && watch_exit_) polls[count++] = {exit_fd_, POLLIN, 0};
    if (count == 0) {
      ::usleep(static_cast<useconds_t>(wait_ms) * 1000);
      return;
    }
    int ready = ::poll(polls.data(), count, wait_ms);
    if (ready <= 0) return;
    for (nfds_t k = 0; k < pipes; ++k) {
      if (polls[k].revents == 0) continue;
      char chunk[kReadSize];
      ssize_t got = ::read(polls[k].fd, chunk, sizeof chunk);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        fds_[which[k]].reset();
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(got));
      if (buffer_.size() > kBufferHigh) buffer_.erase(0, buffer_.size() - kVerificationOutputLimit);
    }
  }

  std::string take() { return std::move(buffer_); }
  // After the end the pidfd stays readable: only the pipes are waited for then.
  void stop_watching_exit() { watch_exit_ = false; }

 private:
  int exit_fd_ = -1;
  bool watch_exit_ = true;
  std::array<platform::UniqueFd, 2> fds_;
  std::string buffer_;
};

std::vector<std::string> verification_environment(const std::string& marker) {
  std::vector<std::string> env;
  for (auto& entry : platform::current_environment()) {
    // sh reads the file these name at start; a verification runs the command and nothing else.
    if (entry.starts_with("ENV=") || entry.starts_with("BASH_ENV=")) continue;
    if (entry.starts_with(std::string(kMarkerName) + "=")) continue;
    env.push_back(std::move(entry));
  }
  env.push_back(marker);
  return env;
}

// The processes of the command's tree, its session and every process carrying its marker. Only
// processes started no earlier than the leader can carry the marker, so only their environments
// are read: reading every process's environment would cost more than running a short command.
std::vector<platform::ProcessRecord> job_members(const platform::ProcessRecord& leader, const std::string& marker) {
  auto table = platform::read_process_table();
  const pid_t roots[] = {leader.pid};
  auto records = platform::descendants_of(table, roots);
  platform::ProcessTable younger;
  for (const auto& [pid, info] : table) {
    if (info.start_ticks >= leader.start_ticks) younger.emplace(pid, info);
  }
  for (auto& record : platform::processes_with_environment(younger, marker)) {
    if (record.pid == leader.pid) continue;
    bool known = false;
    for (const auto& have : records) known = known || have.pid == record.pid;
    if (!known) records.push_back(record);
  }
  return records;
}

// Whether the child has ended, without reaping it; none when it cannot be looked at.
std::optional<bool> has_ended(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return info.si_pid == pid;
}

std::string normalised_output(std::string raw) {
  std::string text = repair_utf8(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return utf8_tail(out, kVerificationOutputLimit);
}

}  // namespace

std::string utf8_tail(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t start = text.size() - limit;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return std::string(text.substr(start));
}

nlohmann::ordered_json to_json(const Verification& v) {
  nlohmann::ordered_json out;
  out["startedMs"] = v.started_ms;
  out["durationMs"] = v.duration_ms;
  out["exitCode"] = v.exit_code ? nlohmann::ordered_json(*v.exit_code) : nlohmann::ordered_json(nullptr);
  out["timedOut"] = v.timed_out;
  out["passed"] = v.passed;
  out["output"] = v.output;
  return out;
}

Verification verification_from_json(const nlohmann::json& value) {
  Verification v;
  v.started_ms = value.value("startedMs", std::uint64_t{0});
  v.duration_ms = value.value("durationMs", std::uint64_t{0});
  if (value.contains("exitCode") && value["exitCode"].is_number_integer()) v.exit_code = value["exitCode"].get<std::int32_t>();
  v.timed_out = value.value("timedOut", false);
  v.passed = value.value("passed", false);
  v.output = value.value("output", std::string());
  return v;
}

Result<std::string> checked_verification_command(std::string_view command) {
  auto wide = to_u32(command);
  auto chars = trim(wide);
  bool one_line = !chars.empty() && chars.size() <= 500;
  for (char32_t c : chars) one_line = one_line && !is_control(c);
  if (!one_line) {
    return fail(CommandError::invalid_input("the verification command must be one line of at most 500 characters"));
  }
  return to_utf8(chars);
}

Status checked_verification_timeout(std::uint64_t timeout_secs) {
  if (timeout_secs < 10 || timeout_secs > 3600) {
    return fail(CommandError::invalid_input("the timeout must be between 10 s and 1 h"));
  }
  return {};
}

Verification run_verification(const VerificationRequest& request, const VerificationStarted& started,
                              const VerificationEnded& on_end) {
  auto clock_start = Clock::now();
  Verification outcome;
  outcome.started_ms = static_cast<std::uint64_t>(now_ms());

  auto marker = std::string(kMarkerName) + "=" + platform::random_uuid_hex();
  // The shell waits at a gate (descriptor 3) before it runs the command, so a caller told of the
  // start can still stop it before any of the command has run: the gate opens (its write end is
  // closed) after `started`.
  platform::PipedSpawnRequest spawn{.program = "sh",
                                    .path = "/bin/sh",
                                    .args = {"-c", std::string(kGatedCommand), "sh", request.command},
                                    .cwd = request.folder,
                                    .env = verification_environment(marker),
                                    .pipe_stdin = false,
                                    .extra_pipes = {true}};
  auto child = platform::spawn_piped(spawn);
  if (!child) {
    outcome.output = "could not start: " + std::string(std::strerror(child.error()));
    return outcome;
  }
  const pid_t pid = child->pid;
  auto process = platform::read_process(pid);
  platform::ProcessRecord record{pid, process ? process->start_ticks : 0, true};
  if (started) started(record);
  child->extra_fds.at(0).reset();

  platform::UniqueFd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  OutputCollector output(std::move(child->stdout_fd), std::move(child->stderr_fd), exit_fd.get());
  const auto limit = std::chrono::seconds(request.timeout_secs);
  std::vector<platform::ProcessRecord> leftovers;
  while (true) {
    auto ended = has_ended(pid);
    if (!ended) break;  // cannot be looked at: no exit code, not timed out
    if (*ended) {
      leftovers = job_members(record, marker);
      break;
    }
    auto elapsed = Clock::now() - clock_start;
    if (elapsed > limit) {
      leftovers = job_members(record, marker);
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      platform::kill_recorded(leftovers, 0);
      platform::wait_child_exit(pid);
      outcome.timed_out = true;
      break;
    }
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(limit - elapsed).count() + 1;
    output.read_for(static_cast<int>(std::min<long long>(kPollMs, std::max<long long>(remaining, 1))));
  }
  // Before the reap, so the pid cannot be handed out again while a caller still holds it.
  if (on_end) on_end();
  if (auto code = platform::reap_child(pid)) outcome.exit_code = static_cast<std::int32_t>(*code);

  // Output a background child still holds open is read for a short while only.
  output.stop_watching_exit();
  auto drain_until = Clock::now() + kDrainLimit;
  while (output.open() && Clock::now() < drain_until) output.read_for(20);
  std::erase_if(leftovers, [](const platform::ProcessRecord& r) { return r.root; });
  platform::kill_recorded(leftovers, 0);

  outcome.output = normalised_output(output.take());
  outcome.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clock_start).count());
  outcome.passed = outcome.exit_code && *outcome.exit_code == 0 && !outcome.timed_out;
  return outcome;
}

void kill_verification(const platform::ProcessRecord& process) {
  auto now = platform::read_process(process.pid);
  if (!now || now->start_ticks != process.start_ticks) return;
  platform::kill_session_tree(process.pid);
  platform::kill_if_same(process);
}

}  // namespace zuvo::verifier
