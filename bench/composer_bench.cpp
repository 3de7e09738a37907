// Delivery latency of the composer beside typing by hand, in one run, each against an idle fake
// agent (tests/fixtures/fake_agent) in a real pty:
//   - composer_queue to the fake logging the submitted text, with a thread running the delivery
//     pass every tick as the "zuvo-composer" thread does;
//   - the same bracketed paste and Enter written with terminal_write, to the same log line.
// Between messages the agent is left quiet past the readiness rules, outside the timing.
// Goal: on average at most one tick (300 ms) above the direct write over 50 messages.
// Run: scripts/build bench && build/bench/composer_bench
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "composer/delivery.hpp"
#include "composer/queue_store.hpp"
#include "db/database.hpp"
#include "db/migrations.hpp"
#include "db/sqlite.hpp"
#include "terminals/registry.hpp"
#include "terminals/screen_reading.hpp"
#include "terminals/session_create.hpp"
#include "terminals/terminal_ops.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 50;
// Past both quiet rules (user input 2000 ms, agent output 1500 ms), plus a random part of a tick
// so messages arrive at every point of the delivery thread's cycle, as a user's would.
void settle(std::mt19937& random) {
  std::uniform_int_distribution<int> extra(0, static_cast<int>(composer::kTick.count()) - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2100 + extra(random)));
}

fs::path fake_agent() {
  auto fixture = fs::canonical("/proc/self/exe").parent_path() / "../../tests/fixtures/fake_agent/fake_agent.py";
  if (const char* path = std::getenv("FAKE_AGENT_PY")) fixture = path;
  return fs::canonical(fixture);
}

std::size_t file_lines(const fs::path& path) {
  std::error_code ignored;
  if (!fs::exists(path, ignored)) return 0;
  std::size_t n = 0;
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return 0;
  for (int c; (c = std::fgetc(file)) != EOF;) n += c == '\n';
  std::fclose(file);
  return n;
}

// One fake claude in a real pty, its submitted-message log, and the composer's store and panes.
struct World {
  std::shared_ptr<terminals::TerminalRegistry> registry = std::make_shared<terminals::TerminalRegistry>();
  std::atomic<std::uint32_t> last_id{0};
  std::unique_ptr<db::Database> database;
  composer::ComposerPanes panes;
  fs::path log = fs::temp_directory_path() / fmt::format("composer_bench_{}.log", ::getpid());
  std::uint32_t id = 0;

  World() {
    auto connection = db::Connection::open_memory().value();
    for (std::uint32_t n = 1; n <= migrations().size(); ++n) (void)run_migration(connection, n, migrations()[n - 1]);
    database = std::make_unique<db::Database>(std::move(connection));
    fs::remove(log);
    terminals::TerminalOptions options;
    options.program = "python3";
    options.args = {fake_agent().string(), "--log", log.string()};
    options.cwd = fs::temp_directory_path();
    options.title = "fake claude";
    options.agent_id = "claude";
    options.agent = true;
    id = terminals::terminal_session_create(registry, last_id, std::move(options), std::nullopt, std::nullopt).value().id;
    wait_for_prompt();
    (void)panes.bind(*database, "pane", id);
  }
  ~World() {
    for (const auto& info : terminals::terminal_list(*registry)) terminals::terminal_remove(registry, info.id, {});
    fs::remove(log);
  }

  void wait_for_prompt() {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      auto lines = terminals::terminal_screen_lines(*registry, id);
      if (lines && terminals::screen_state("claude", *lines).kind == terminals::ScreenKind::Prompt) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Waits until the log has `count` lines; the time it took from `start`.
  bool wait_for_log(std::size_t count) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (file_lines(log) < count) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }
};

void BM_ComposerQueueToSubmitted(benchmark::State& state) {
  World world;
  std::atomic<bool> stop{false};
  // The delivery thread: a pass every tick, on the real clock.
  std::thread ticker([&] {
    composer::DeliveryContext ctx{world.panes, *world.database, *world.registry};
    while (!stop) {
      std::this_thread::sleep_for(composer::kTick);
      (void)composer::composer_pass(ctx);
    }
  });
  std::size_t sent = 0;
  std::mt19937 random(11);
  for (auto _ : state) {
    settle(random);
    world.wait_for_prompt();
    auto start = Clock::now();
    {
      auto db = world.database->lock();
      (void)composer::queue_message(*db, "pane", fmt::format("message number {}", sent), false);
    }
    if (!world.wait_for_log(++sent)) {
      state.SkipWithError("the message was not submitted");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  stop = true;
  ticker.join();
}

void BM_DirectPasteAndEnter(benchmark::State& state) {
  World world;
  std::size_t sent = 0;
  std::mt19937 random(11);
  for (auto _ : state) {
    settle(random);
    world.wait_for_prompt();
    auto start = Clock::now();
    auto text = fmt::format("message number {}", sent);
    (void)terminals::terminal_write_bytes(*world.registry, world.id, "\x1b[200~" + text + "\x1b[201~");
    (void)terminals::terminal_write_bytes(*world.registry, world.id, "\r");
    if (!world.wait_for_log(++sent)) {
      state.SkipWithError("the message was not submitted");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

BENCHMARK(BM_ComposerQueueToSubmitted)->Iterations(kMessages)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPasteAndEnter)->Iterations(kMessages)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
