// Headless agent sessions, each beside its reference in one run:
//   - events per second from a fast stream-json producer (this program started with --produce,
//     so the producer never limits the figure) streaming 100,000 small messages through a session
//     to an attached sink, against the same producer's output read straight from a pipe, split
//     into lines and each line parsed by the same JSON parser (the floor any consumer pays); goal
//     at least 0.8 of that floor. The pipe split into lines alone is shown beside them;
//   - the memory a session's replay holds at its limit (5,000 events of 1 KiB), against the
//     events' own bytes ("ratio" counter); goal at most 2.
// Run: scripts/build bench && build/bench/headless_bench
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string_view>

#include <fmt/format.h>

#include "agents/agent_process.hpp"
#include "agents/chat_event.hpp"
#include "agents/stream_session.hpp"
#include "common/json_depth.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;
constexpr int kMessages = 100000;

constexpr const char* kProduceFlag = "--produce";

// The producer: answers the initialize request, and on the first user message writes the turn's
// init, `kMessages` assistant messages and the result as fast as the pipe takes them; then reads
// its input to the end.
int produce() {
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::string line;
  bool answered_turn = false;
  while (std::getline(std::cin, line)) {
    auto message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) continue;
    auto type = message.value("type", "");
    if (type == "control_request") {
      nlohmann::json answer = {{"type", "control_response"},
                               {"response", {{"subtype", "success"}, {"request_id", message.value("request_id", "")}}}};
      std::printf("%s\n", answer.dump().c_str());
      std::fflush(stdout);
    } else if (type == "user" && !answered_turn) {
      answered_turn = true;
      std::printf(R"({"type":"system","subtype":"init","session_id":"bench-session","cwd":"/","tools":[],"model":"fake"})" "\n");
      static constexpr std::string_view kLine = R"({"type":"assistant","message":{"content":[{"type":"text","text":"x"}]}})" "\n";
      for (int i = 0; i < kMessages; ++i) std::fwrite(kLine.data(), 1, kLine.size(), stdout);
      std::printf(R"({"type":"result","subtype":"success","is_error":false,"result":"","session_id":"bench-session","num_turns":1})" "\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

struct Fixture {
  fs::path root = fs::temp_directory_path() / fmt::format("headless_bench_{}", ::getpid());
  fs::path producer = fs::canonical("/proc/self/exe");
  Fixture() {
    ::signal(SIGPIPE, SIG_IGN);
    fs::create_directories(root);
  }
  ~Fixture() { fs::remove_all(root); }
  std::vector<std::string> args() const { return {kProduceFlag}; }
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
    launch.program = world.producer;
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

// The producer's output read from a pipe and split into lines; with `parse`, each line is also
// parsed by the session's JSON parser.
void read_pipe(benchmark::State& state, bool parse) {
  auto& world = fixture();
  const std::string input =
      R"({"request":{"subtype":"initialize"},"request_id":"zuvo-1","type":"control_request"})" "\n"
      R"({"message":{"content":[{"text":"go","type":"text"}],"role":"user"},"parent_tool_use_id":null,"session_id":"","type":"user"})" "\n";
  for (auto _ : state) {
    auto child = agents::spawn_agent(world.producer, world.args(), world.root, {});
    if (!child) {
      state.SkipWithError("the producer did not start");
      return;
    }
    (void)!::write(child->stdin_fd.get(), input.data(), input.size());
    platform::OwnedChild process(child->pid);
    std::size_t lines = 0, parsed = 0;
    bool finished = false;
    agents::read_agent_lines(child->stdout_fd.get(), agents::kOutputBuffer, agents::kOutputLineCap, nullptr,
                             [&](std::string_view line) {
                               ++lines;
                               if (parse) {
                                 auto value = json_parse_bounded(line);
                                 parsed += value.has_value();
                                 benchmark::DoNotOptimize(value);
                               }
                               if (line.find(R"("type":"result")") != std::string_view::npos && !finished) {
                                 finished = true;
                                 process.kill();
                               }
                             });
    (void)process.wait_and_reap();
    if (parse && parsed != lines) return state.SkipWithError("a line did not parse");
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Pipe_Parsed(benchmark::State& state) { read_pipe(state, true); }
void BM_Pipe_Bare(benchmark::State& state) { read_pipe(state, false); }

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

// Three rounds each; on a busy machine run with --benchmark_enable_random_interleaving=true.
BENCHMARK(BM_Session_ToSink)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Pipe_Parsed)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Pipe_Bare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Replay_Memory)->Iterations(1);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kProduceFlag) == 0) return produce();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
