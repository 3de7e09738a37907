// Headless agent sessions, each beside its reference in one run:
//   - events per second from a fast stream-json producer (this program started with --produce,
//     so the producer never limits the figure) streaming 100,000 small messages through a session
//     to an attached sink, against the same producer's output read straight from a pipe, split
//     into lines and each line parsed by the same JSON parser (the floor any consumer pays); goal
//     at least 0.8 of that floor. The pipe split into lines alone is shown beside them;
//   - the memory a session's replay holds at its limit (5,000 events of 1 KiB), against the
//     events' own bytes ("ratio" counter); goal at most 2. Once with messages as values, once as
//     the lines they came from (what a session reading an agent keeps).
// The events figures are taken in alternated rounds (session and floor, in turns first, then the
// bare pipe), read by their medians; the replay memory runs after them.
// Run: scripts/build bench && build/bench/headless_bench [--rounds=N] [benchmark flags]
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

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

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// One side's time for the turn: from the producer's start (its start-up included, the same for
// every side), and from the turn's first message, the init, to the result (the messages alone);
// and the CPU time the thread that reads the lines spent on that stretch, which other load on the
// machine does not stretch as it stretches the others.
struct Took {
  double from_start = 0;
  double from_first = 0;
  double reader_cpu = 0;
};

double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One session streaming the producer's turn to an attached sink, until the result arrives.
Took session_to_sink(std::uint32_t id) {
  auto& world = fixture();
  agents::ChatRegistry registry;
  std::mutex mutex;
  std::condition_variable done;
  std::size_t messages = 0;
  bool finished = false;
  std::optional<Clock::time_point> first;
  double first_cpu = 0, reader_cpu = 0;
  agents::StreamSpawnSpec launch;
  launch.program = world.producer;
  launch.args = world.args();
  launch.cwd = world.root;
  launch.first_task = "go";
  auto began = Clock::now();
  auto started = agents::stream_session_spawn(registry, id, std::move(launch), [&](agents::ChatEvent event) {
    if (!event.is_message()) return;
    const auto& data = *std::get<agents::ChatEvent::Message>(event.value).data;
    std::lock_guard lock(mutex);
    auto type = data.is_object() ? data.value("type", "") : "";
    messages += type == "assistant";
    // The sink runs on the session's reader.
    if (type == "system" && !first) {
      first = Clock::now();
      first_cpu = thread_cpu_ms();
    }
    if (type == "result") {
      reader_cpu = thread_cpu_ms() - first_cpu;
      finished = true;
      done.notify_all();
    }
  });
  if (!started) throw std::runtime_error(started.error().message());
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
  Took took{ms_since(began), first ? ms_since(*first) : 0, reader_cpu};
  auto delivered = messages;
  lock.unlock();
  (void)agents::stream_session_stop(registry, id);
  if (delivered != kMessages) throw std::runtime_error(fmt::format("the sink got {} of {} messages", delivered, kMessages));
  return took;
}

// The producer's output read from a pipe and split into lines; with `parse`, each line is also
// parsed by the session's JSON parser.
Took read_pipe(bool parse) {
  auto& world = fixture();
  const std::string input =
      R"({"request":{"subtype":"initialize"},"request_id":"zuvo-1","type":"control_request"})" "\n"
      R"({"message":{"content":[{"text":"go","type":"text"}],"role":"user"},"parent_tool_use_id":null,"session_id":"","type":"user"})" "\n";
  auto began = Clock::now();
  auto child = agents::spawn_agent(world.producer, world.args(), world.root, {});
  if (!child) throw std::runtime_error("the producer did not start");
  (void)!::write(child->stdin_fd.get(), input.data(), input.size());
  platform::OwnedChild process(child->pid);
  std::size_t lines = 0, parsed = 0;
  bool finished = false;
  std::optional<Clock::time_point> first;
  double first_cpu = 0;
  Took took;
  agents::read_agent_lines(child->stdout_fd.get(), agents::kOutputBuffer, agents::kOutputLineCap, nullptr,
                           [&](std::string_view line) {
                             ++lines;
                             if (parse) {
                               auto value = json_parse_bounded(line);
                               parsed += value.has_value();
                               benchmark::DoNotOptimize(value);
                             }
                             if (!first && line.find(R"("subtype":"init")") != std::string_view::npos) {
                               first = Clock::now();
                               first_cpu = thread_cpu_ms();
                             }
                             if (line.find(R"("type":"result")") != std::string_view::npos && !finished) {
                               finished = true;
                               took = {ms_since(began), first ? ms_since(*first) : 0, thread_cpu_ms() - first_cpu};
                               process.kill();
                             }
                           });
  (void)process.wait_and_reap();
  if (!finished) throw std::runtime_error("the producer's result never came");
  if (parse && parsed != lines) throw std::runtime_error("a line did not parse");
  return took;
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Each side's median and the session against the floor, both ways: each round's session beside the
// floor of the same round (the verdict is the median of these), and the ratio of the medians.
void print_events(const char* clock, const std::vector<Took>& session, const std::vector<Took>& parsed,
                  const std::vector<Took>& bare, double Took::*field) {
  auto times = [field](const std::vector<Took>& side) {
    std::vector<double> out;
    for (const auto& took : side) out.push_back(took.*field);
    return out;
  };
  auto rate = [](double ms) { return kMessages / ms / 1000; };  // millions of events a second
  auto ours = median(times(session));
  auto floor = median(times(parsed));
  auto pipe = median(times(bare));
  fmt::print("timed {}:\n", clock);
  fmt::print("  session to sink:                {:8.1f} ms  {:.3f} M/s\n", ours, rate(ours));
  fmt::print("  pipe, lines parsed (the floor): {:8.1f} ms  {:.3f} M/s\n", floor, rate(floor));
  fmt::print("  pipe, lines only:               {:8.1f} ms  {:.3f} M/s\n", pipe, rate(pipe));
  std::vector<double> ratios;
  for (std::size_t i = 0; i < session.size(); ++i) ratios.push_back(parsed[i].*field / (session[i].*field));
  std::string each;
  for (auto ratio : ratios) each += fmt::format(" {:.2f}", ratio);
  auto paired = median(ratios);
  fmt::print("  rate against the floor, median of the rounds (goal >= 0.8): {:.2f} ({}); each round:{}\n", paired,
             paired >= 0.8 ? "met" : "not met", each);
  fmt::print("  rate against the floor, ratio of the medians: {:.2f}\n", floor / ours);
}

// The session, the parse floor and the bare pipe taken in turn, `rounds` times, each by its median:
// a change of load on the machine touches all three alike.
void events_alternated(int rounds) {
  std::vector<Took> session, parsed, bare;
  for (std::uint32_t round = 0; round < static_cast<std::uint32_t>(rounds); ++round) {
    // Which of the pair goes first changes from round to round, so neither always meets the
    // machine as the other left it.
    if (round % 2 == 0) {
      session.push_back(session_to_sink(round + 1));
      parsed.push_back(read_pipe(true));
    } else {
      parsed.push_back(read_pipe(true));
      session.push_back(session_to_sink(round + 1));
    }
    bare.push_back(read_pipe(false));
  }
  fmt::print("events, {} messages, {} alternated rounds (median; M events/s)\n", kMessages, rounds);
  // The producer's start-up (tens of milliseconds: it is this program) is the same for every side
  // and is in the first figures; the second leave it out.
  print_events("from the producer's start", session, parsed, bare, &Took::from_start);
  print_events("from the turn's first message to its result", session, parsed, bare, &Took::from_first);
  print_events("by the reading thread's CPU time over the same stretch", session, parsed, bare, &Took::reader_cpu);
}

// The replay at its limit; with `as_lines`, each message is emitted with the line it came from, as
// a session's reader emits what the agent wrote.
void replay_memory(benchmark::State& state, bool as_lines) {
  const std::string text(1024 - 40, 'x');
  for (auto _ : state) {
    auto before = ::mallinfo2().uordblks;
    auto shared = std::make_unique<agents::SessionShared>();
    std::size_t own_bytes = 0;
    for (std::size_t i = 0; i < agents::kReplayLimit; ++i) {
      nlohmann::json message{{"type", "assistant"}, {"n", i}, {"text", text}};
      auto line = agents::compact_json(message);
      own_bytes += line.size();
      agents::stream_emit(*shared, agents::ChatEvent::message(std::move(message)), true,
                          as_lines ? std::string_view(line) : std::string_view());
    }
    auto held = ::mallinfo2().uordblks - before;
    state.counters["held_bytes"] = static_cast<double>(held);
    state.counters["event_bytes"] = static_cast<double>(own_bytes);
    state.counters["ratio"] = static_cast<double>(held) / static_cast<double>(own_bytes);
  }
}

void BM_Replay_Memory(benchmark::State& state) { replay_memory(state, false); }
void BM_Replay_Memory_Lines(benchmark::State& state) { replay_memory(state, true); }

}  // namespace

BENCHMARK(BM_Replay_Memory)->Iterations(1);
BENCHMARK(BM_Replay_Memory_Lines)->Iterations(1);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kProduceFlag) == 0) return produce();
  int rounds = 7;
  if (argc > 1 && std::strncmp(argv[1], "--rounds=", 9) == 0) {
    rounds = std::max(1, std::atoi(argv[1] + 9));
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  try {
    events_alternated(rounds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "headless_bench: %s\n", error.what());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
