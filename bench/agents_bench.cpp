// Agent detection and the hooks receiver, each beside its reference in one run:
//   - agents_detect over the seven fake agents (tests/fixtures/agents), probes in parallel, against
//     the same seven probes one after the other and against the slowest single probe (claude);
//     the time limit of one probe (10 s) is reported beside them as the counter "limit_s";
//   - hook calls over loopback (one connection per call, as agents make them) through the receiver
//     with all its checks, against a bare handler on the same loopback HTTP helpers that answers
//     200 without any check, each with 1 and 8 client threads.
// Run: scripts/build bench && build/bench/agents_bench
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "agents/detect.hpp"
#include "agents/hooks_receiver.hpp"
#include "agents/program_search.hpp"
#include "common/boost.hpp"
#include "runtime/loopback_http.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;
using tcp = boost::asio::ip::tcp;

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

// The reference: the same helpers, a thread per connection, no checks, 200 at once.
class BareServer {
 public:
  BareServer() : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this] {
      while (true) {
        tcp::socket socket(io_);
        boost::system::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec) return;
        std::thread([socket = std::move(socket)]() mutable {
          if (loopback::http_read_request(socket)) loopback::http_respond(socket, "200 OK");
        }).detach();
      }
    });
  }
  ~BareServer() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// One hook call as an agent makes it: connect, send, read the answer until the server closes.
bool hook_call(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  ::shutdown(fd, SHUT_WR);
  char answer[256];
  std::size_t got = 0;
  while (ok) {
    auto n = ::recv(fd, answer + got, sizeof answer - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == sizeof answer) break;
  }
  ::close(fd);
  return ok && std::string_view(answer, got).starts_with("HTTP/1.1 200 OK");
}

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
  static std::unique_ptr<BareServer> server;
  if (state.thread_index() == 0) server = std::make_unique<BareServer>();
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
