// Terminal throughput and latency, side by side with the limit in one run:
//   BareRead      200 MB from `cat` read straight from a pty (the limit)
//   SessionRead   the same through a terminal session to a channel consumer
//   KeyToEcho     terminal_write of one key until its echo reaches the channel
//   BareEcho      one key written to a pty running `cat` until its echo is read back (the limit)
// The echo cases also count each key's own time: p50_us and p95_us, which a loaded machine's
// occasional long wake-up moves less than the mean. KeyToEcho's are taken when the echo reaches the
// channel; woke_p50_us and woke_p95_us when the bench's own consumer thread woke to it.
// On a busy machine: --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
// Run: scripts/build bench && build/bench/terminal_bench
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pty.hpp"
#include "platform/spawn.hpp"
#include "runtime/channel.hpp"
#include "terminals/session_create.hpp"
#include "terminals/terminal_ops.hpp"

namespace {

using namespace zuvo;

constexpr std::size_t kBytes = 200u * 1000 * 1000;

const std::filesystem::path& data_file() {
  static const std::filesystem::path path = [] {
    auto file = std::filesystem::temp_directory_path() / "zuvo_terminal_bench.txt";
    if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != kBytes) {
      std::ofstream out(file, std::ios::binary);
      std::string line(79, 'x');
      line += '\n';
      for (std::size_t written = 0; written < kBytes; written += line.size()) out << line;
    }
    return file;
  }();
  return path;
}

// A front end that only counts what reaches it.
class CountingHub final : public EventHub {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void channel_send(std::uint32_t, const nlohmann::json& message) override {
    std::lock_guard lock(mutex_);
    if (message["event"] == "exit") exited_ = true;
    else {
      const auto& data = message["data"].get_ref<const std::string&>();
      bytes_ += data.size();
      last_ = data;
      last_at_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
  }
  void channel_send_bytes(std::uint32_t, std::string_view) override {}

  std::size_t wait_exit() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return exited_; });
    return bytes_;
  }
  // When the output holding `c` reached the channel.
  std::chrono::steady_clock::time_point wait_text(char c) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return last_.find(c) != std::string::npos; });
    last_.clear();
    return last_at_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t bytes_ = 0;
  bool exited_ = false;
  std::string last_;
  std::chrono::steady_clock::time_point last_at_;
};

// Each key's time from written to echoed, in microseconds; `prefix` names a second series.
class KeyTimes {
 public:
  using Clock = std::chrono::steady_clock;
  void start() { start_ = Clock::now(); }
  void stop(Clock::time_point at = Clock::now()) {
    times_.push_back(std::chrono::duration<double, std::micro>(at - start_).count());
  }
  void report(benchmark::State& state, const std::string& prefix = "") {
    if (times_.empty()) return;
    std::sort(times_.begin(), times_.end());
    state.counters[prefix + "p50_us"] = times_[times_.size() / 2];
    state.counters[prefix + "p95_us"] = times_[times_.size() * 95 / 100];
  }

 private:
  Clock::time_point start_;
  std::vector<double> times_;
};

void BareRead(benchmark::State& state) {
  const auto& file = data_file();
  std::size_t total = 0;
  for (auto _ : state) {
    auto pty = platform::open_pty(24, 80);
    platform::SpawnRequest request{"cat", "/bin/cat", {file.string()}, "/tmp", {"PATH=/usr/bin:/bin"}, pty->slave.get()};
    auto pid = platform::spawn_in_pty(request);
    pty->slave.reset();
    std::vector<char> buffer(16384);
    for (;;) {
      pollfd fd{pty->master.get(), POLLIN, 0};
      ::poll(&fd, 1, -1);
      ssize_t got = ::read(pty->master.get(), buffer.data(), buffer.size());
      if (got > 0) total += static_cast<std::size_t>(got);
      else if (got < 0 && errno == EAGAIN) continue;
      else break;
    }
    platform::reap_child(*pid);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BareRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void SessionRead(benchmark::State& state) {
  const auto& file = data_file();
  auto registry = std::make_shared<terminals::TerminalRegistry>();
  std::atomic<std::uint32_t> ids{0};
  std::size_t total = 0;
  for (auto _ : state) {
    auto hub = std::make_shared<CountingHub>();
    terminals::TerminalOptions options;
    options.program = "cat";
    options.args = {file.string()};
    options.cwd = "/tmp";
    auto info = terminals::terminal_session_create(registry, ids, std::move(options),
                                                   terminals::channel_sink(Channel(hub, 1)), std::nullopt);
    total += hub->wait_exit();
    terminals::terminal_remove(registry, info->id, {});
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(SessionRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void KeyToEcho(benchmark::State& state) {
  auto registry = std::make_shared<terminals::TerminalRegistry>();
  std::atomic<std::uint32_t> ids{0};
  auto hub = std::make_shared<CountingHub>();
  terminals::TerminalOptions options;
  options.program = "cat";
  options.cwd = "/tmp";
  auto info = terminals::terminal_session_create(registry, ids, std::move(options),
                                                 terminals::channel_sink(Channel(hub, 1)), std::nullopt);
  // Two readings of each key: when its echo reached the channel (the session's own path), and when
  // this thread, the channel's consumer here, woke to it (adds one futex wake-up of the bench's own).
  KeyTimes on_channel;
  KeyTimes woke;
  for (auto _ : state) {
    on_channel.start();
    woke.start();
    (void)terminals::terminal_write_bytes(*registry, info->id, "k");
    auto arrived = hub->wait_text('k');
    woke.stop();
    on_channel.stop(arrived);
  }
  on_channel.report(state);
  woke.report(state, "woke_");
  terminals::terminal_remove(registry, info->id, {});
}
BENCHMARK(KeyToEcho)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

void BareEcho(benchmark::State& state) {
  auto pty = platform::open_pty(24, 80);
  platform::SpawnRequest request{"cat", "/bin/cat", {}, "/tmp", {"PATH=/usr/bin:/bin"}, pty->slave.get()};
  auto pid = platform::spawn_in_pty(request);
  pty->slave.reset();
  char buffer[256];
  KeyTimes times;
  for (auto _ : state) {
    times.start();
    [[maybe_unused]] auto wrote = ::write(pty->master.get(), "k", 1);
    // The line discipline echoes the key, then `cat` prints the line once it ends; the echo is enough.
    for (bool echoed = false; !echoed;) {
      pollfd fd{pty->master.get(), POLLIN, 0};
      ::poll(&fd, 1, -1);
      ssize_t got = ::read(pty->master.get(), buffer, sizeof buffer);
      echoed = got > 0 && std::string_view(buffer, static_cast<std::size_t>(got)).find('k') != std::string_view::npos;
    }
    times.stop();
  }
  times.report(state);
  ::kill(*pid, SIGKILL);
  platform::reap_child(*pid);
}
BENCHMARK(BareEcho)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
