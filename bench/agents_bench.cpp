// Agent detection and the hooks receiver, each beside its reference in one run:
//   - agents_detect over the seven fake agents (tests/fixtures/agents), probes in parallel, against
//     the same seven probes one after the other and against the slowest single probe (claude);
//     the time limit of one probe (10 s) is reported beside them as the counter "limit_s";
//   - hook calls over loopback (one connection per call, as agents make them) through the receiver
//     with all its checks, against a bare handler on the same loopback HTTP helpers that answers
//     200 without any check, each with 1 and 8 client threads.
// Run: scripts/build bench && build/bench/agents_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "agents/detect.hpp"
#include "agents/hooks_receiver.hpp"
#include "agents/program_search.hpp"
#include "loopback_call.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;

// A private PATH and home with the seven fakes, found next to the build tree.
struct FakeAgents {
  fs::path root = fs::temp_directory_path() / fmt::format("agents_bench_{}", ::getpid());
  FakeAgents() {
    auto fixture = fs::canonical("/proc/self/exe").parent_path() / "../../tests/fixtures/agents/bin";
    if (const char* dir = std::getenv("FAKE_AGENTS_BIN")) fixture = dir;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "home");
    for (const auto& entry : agents::agent_catalogue()) {
      fs::create_symlink(fs::canonical(fixture / entry.id), root / "bin" / entry.id);
    }
    ::setenv("PATH", (root / "bin").string().append(":/usr/bin:/bin").c_str(), 1);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::unsetenv("FAKE_AGENT_LOG");
    ::unsetenv("FAKE_AGENT_VARIANT");
  }
  ~FakeAgents() { fs::remove_all(root); }
};

FakeAgents& fakes() {
  static FakeAgents world;
  return world;
}

void report_limit(benchmark::State& state) {
  state.counters["limit_s"] = std::chrono::duration<double>(agents::ProbeLimits{}.time_limit).count();
}

void BM_Detect_Parallel(benchmark::State& state) {
  fakes();
  for (auto _ : state) {
    auto found = agents::agents_detect_blocking();
    if (found.size() != 7 || !found[0].found.version) state.SkipWithError("the fakes were not all found");
    benchmark::DoNotOptimize(found);
  }
  report_limit(state);
}

void BM_Detect_Serial(benchmark::State& state) {
  fakes();
  for (auto _ : state) {
    auto dirs = agents::agent_search_dirs();
    auto home = agents::home_folder();
    std::vector<agents::AgentInfo> found;
    for (const auto& entry : agents::agent_catalogue()) found.push_back(agents::agent_probe(entry, dirs, home));
    benchmark::DoNotOptimize(found);
  }
  report_limit(state);
}

void BM_Detect_OneProbe_Claude(benchmark::State& state) {
  fakes();
  for (auto _ : state) {
    auto info = agents::agent_probe(*agents::agent_catalogue_get("claude"), agents::agent_search_dirs(),
                                    agents::home_folder());
    benchmark::DoNotOptimize(info);
  }
  report_limit(state);
}

BENCHMARK(BM_Detect_Parallel)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Detect_Serial)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Detect_OneProbe_Claude)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr std::string_view kToken = "0d6f7c62-8a43-4f4e-9d5c-3d0f0f6c2b11";

class CountingSink final : public terminals::HookSink {
 public:
  bool hook_token_valid(std::string_view token) override { return token == kToken; }
  void terminal_apply_hook(std::string_view, terminals::HookEvent event) override {
    benchmark::DoNotOptimize(event);
    applied.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<std::uint64_t> applied{0};
};

// One hook call as an agent makes it; any 200 answer will do.
bool hook_call(std::uint16_t port, const std::string& request) { return bench::loopback_call(port, request, ""); }

std::string request_for(std::uint16_t port) {
  std::string body =
      R"({"session_id":"3f2a","cwd":"/work/app","hook_event_name":"PreToolUse","tool_name":"Edit",)"
      R"("tool_input":{"file_path":"/work/app/src/main.cpp","old_string":"a","new_string":"b"}})";
  return fmt::format("POST /hook/PreToolUse HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                     "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                     port, kToken, body.size(), body);
}

void BM_Hooks_Receiver(benchmark::State& state) {
  static std::shared_ptr<CountingSink> sink;
  static std::shared_ptr<agents::HooksReceiver> receiver;
  if (state.thread_index() == 0) {
    sink = std::make_shared<CountingSink>();
    receiver = agents::HooksReceiver::start(sink).value();
  }
  // Threads start their loops together, after the set-up above.
  std::string request;
  for (auto _ : state) {
    if (request.empty()) request = request_for(receiver->port());
    if (!hook_call(receiver->port(), request)) state.SkipWithError("a hook call failed");
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["applied"] = static_cast<double>(sink->applied.load());
  }
}

void BM_Hooks_BareHandler(benchmark::State& state) {
  static std::unique_ptr<bench::BareServer> server;
  if (state.thread_index() == 0) server = std::make_unique<bench::BareServer>(std::nullopt);
  std::string request;
  for (auto _ : state) {
    if (request.empty()) request = request_for(server->port());
    if (!hook_call(server->port(), request)) state.SkipWithError("a call failed");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Hooks_BareHandler)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Hooks_Receiver)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
