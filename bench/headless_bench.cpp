// Headless agent sessions, each beside its reference in one run:
//   - events per second from the fake `claude` (tests/fixtures/agents) streaming 100,000 small
//     messages through a stream-json session to an attached sink, against the same fake's output
//     read straight from a pipe and split into lines (the limit); goal at least 0.8 of the pipe;
//   - the memory a session's replay holds at its limit (5,000 events of 1 KiB), against the
//     events' own bytes ("ratio" counter); goal at most 2.
// Run: scripts/build bench && build/bench/headless_bench
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "agents/agent_process.hpp"
#include "agents/chat_event.hpp"
#include "agents/stream_session.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;
constexpr int kMessages = 100000;

struct Fixture {
  fs::path root = fs::temp_directory_path() / fmt::format("headless_bench_{}", ::getpid());
  fs::path claude = fs::canonical("/proc/self/exe").parent_path() / "../../tests/fixtures/agents/bin/claude";
  Fixture() {
    ::signal(SIGPIPE, SIG_IGN);
    if (const char* dir = std::getenv("FAKE_AGENTS_BIN")) claude = fs::path(dir) / "claude";
    fs::create_directories(root);
    std::ofstream(root / "script.json") << fmt::format(R"({{"":{{"burst":{}}}}})", kMessages);
    ::setenv("FAKE_AGENT_SCRIPT", (root / "script.json").c_str(), 1);
    ::unsetenv("FAKE_AGENT_LOG");
    ::unsetenv("FAKE_AGENT_VARIANT");
  }
  ~Fixture() { fs::remove_all(root); }
  std::vector<std::string> args() const {
    return {"--print", "--output-format=stream-json", "--input-format=stream-json", "--verbose"};
  }
};

Fixture& fixture() {
  static Fixture world;
  return world;
}

void BM_Session_ToSink(benchmark::State& state) {
  auto& world = fixture();
  std::uint32_t id = 0;
  for (auto _ : state) {
    agents::ChatRegistry registry;
    std::mutex mutex;
    std::condition_variable done;
    std::size_t messages = 0;
    bool finished = false;
    agents::StreamSpawnSpec launch;
    launch.program = world.claude;
    launch.args = world.args();
    launch.cwd = world.root;
    launch.first_task = "go";
    auto started = agents::stream_session_spawn(registry, ++id, std::move(launch), [&](agents::ChatEvent event) {
      if (!event.is_message()) return;
      const auto& data = std::get<agents::ChatEvent::Message>(event.value).data;
      std::lock_guard lock(mutex);
      ++messages;
      if (data.is_object() && data.value("type", "") == "result") {
        finished = true;
        done.notify_all();
      }
    });
    if (!started) {
      state.SkipWithError(started.error().message().c_str());
      return;
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    lock.unlock();
    (void)agents::stream_session_stop(registry, id);
    benchmark::DoNotOptimize(messages);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Pipe_Bare(benchmark::State& state) {
  auto& world = fixture();
  const std::string input =
      R"({"request":{"subtype":"initialize"},"request_id":"zuvo-1","type":"control_request"})" "\n"
      R"({"message":{"content":[{"text":"go","type":"text"}],"role":"user"},"parent_tool_use_id":null,"session_id":"","type":"user"})" "\n";
  for (auto _ : state) {
    auto child = agents::spawn_agent(world.claude, world.args(), world.root, {});
    if (!child) {
      state.SkipWithError("the fake did not start");
      return;
    }
    (void)!::write(child->stdin_fd.get(), input.data(), input.size());
    platform::OwnedChild process(child->pid);
    std::size_t lines = 0;
    bool finished = false;
    agents::read_agent_lines(child->stdout_fd.get(), agents::kOutputBuffer, agents::kOutputLineCap, nullptr,
                             [&](std::string_view line) {
                               ++lines;
                               if (line.find(R"("type":"result")") != std::string_view::npos && !finished) {
                                 finished = true;
                                 process.kill();
                               }
                             });
    (void)process.wait_and_reap();
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Replay_Memory(benchmark::State& state) {
  const std::string text(1024 - 40, 'x');
  for (auto _ : state) {
    auto before = ::mallinfo2().uordblks;
    auto shared = std::make_unique<agents::SessionShared>();
    std::size_t own_bytes = 0;
    for (std::size_t i = 0; i < agents::kReplayLimit; ++i) {
      nlohmann::json message{{"type", "assistant"}, {"n", i}, {"text", text}};
      own_bytes += agents::compact_json(message).size();
      agents::stream_emit(*shared, agents::ChatEvent::message(std::move(message)), true);
    }
    auto held = ::mallinfo2().uordblks - before;
    state.counters["held_bytes"] = static_cast<double>(held);
    state.counters["event_bytes"] = static_cast<double>(own_bytes);
    state.counters["ratio"] = static_cast<double>(held) / static_cast<double>(own_bytes);
  }
}

}  // namespace

BENCHMARK(BM_Session_ToSink)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Pipe_Bare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Replay_Memory)->Iterations(1);
BENCHMARK_MAIN();
