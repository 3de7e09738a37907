// Small requests to a language server through lsp_send and the channel, beside a direct pipe to
// the same server. Both run the echo mode of tests/fixtures/lsp/fake_server.py: ours queues each
// request with lsp_send, the writer thread writes it, the output thread reads the echo and sends it
// to the channel as a "message" event; the reference writes the frame on the server's stdin itself
// and reads the echo from its stdout with the same framing. One request at a time, each timed from
// the send to its echo. Goal: at most 1.5 times the direct pipe's total, under 1 ms added at the
// median. Usage: lsp_send_bench [requests]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lsp/framing.hpp"
#include "lsp/registry.hpp"
#include "platform/spawn.hpp"
#include "runtime/event_hub.hpp"

namespace zuvo {
namespace {

using Clock = std::chrono::steady_clock;
const std::string kFakeServer = std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/lsp/fake_server.py";

std::string request(std::size_t i) { return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"textDocument/hover","params":{{}}}})", i); }

// Counts the channel's "message" events and wakes the sender for each.
class EchoCounter final : public EventHub {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void channel_send(std::uint32_t, const nlohmann::json& message) override {
    if (message.value("event", "") != "message") return;
    {
      std::lock_guard lock(mutex_);
      ++messages_;
    }
    arrived_.notify_one();
  }
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_ >= count; })) throw std::runtime_error("no echo");
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::size_t messages_ = 0;
};

struct Figures {
  double total_ms = 0;
  double median_us = 0;
};

Figures summarise(std::vector<double> round_trips_us) {
  Figures out;
  for (double t : round_trips_us) out.total_ms += t / 1000;
  std::nth_element(round_trips_us.begin(), round_trips_us.begin() + round_trips_us.size() / 2, round_trips_us.end());
  out.median_us = round_trips_us[round_trips_us.size() / 2];
  return out;
}

Figures through_lsp_send(std::size_t requests) {
  auto registry = std::make_shared<lsp::LspRegistry>();
  std::atomic<std::uint32_t> last_id{0};
  auto hub = std::make_shared<EchoCounter>();
  lsp::LspServer server{.id = "bench", .name = "echo server", .languages = {}, .command = std::filesystem::path("/usr/bin/python3"),
                        .args = {kFakeServer, "echo"}, .install_hint = ""};
  auto number = lsp::lsp_spawn(registry, last_id, server, std::filesystem::temp_directory_path(), Channel(hub, 1));
  if (!number) throw std::runtime_error(number.error().message());
  std::vector<double> times;
  times.reserve(requests);
  for (std::size_t i = 0; i < requests; ++i) {
    auto begin = Clock::now();
    if (!lsp::lsp_send(*registry, *number, request(i))) throw std::runtime_error("lsp_send refused");
    hub->wait_for(i + 1);
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  lsp::lsp_stop_all(*registry);
  return summarise(std::move(times));
}

class FdSource final : public lsp::ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::expected<std::size_t, std::string> read_some(char* into, std::size_t size) override {
    auto got = ::read(fd_, into, size);
    if (got < 0) return std::unexpected(std::string("read failed"));
    return static_cast<std::size_t>(got);
  }

 private:
  int fd_;
};

Figures direct_pipe(std::size_t requests) {
  auto child = platform::spawn_piped({.program = "python3", .path = "/usr/bin/python3", .args = {kFakeServer, "echo"},
                                      .env = platform::current_environment(), .pipe_stdin = true, .pipe_stdout = true, .pipe_stderr = false});
  if (!child) throw std::runtime_error("python3 did not start");
  FdSource source(child->stdout_fd.get());
  lsp::FrameReader reader(source, lsp::kPipeBuffer);
  std::vector<double> times;
  times.reserve(requests);
  for (std::size_t i = 0; i < requests; ++i) {
    auto begin = Clock::now();
    auto frame = lsp::frame_message(request(i));
    for (std::string_view rest = frame; !rest.empty();) {
      auto wrote = ::write(child->stdin_fd.get(), rest.data(), rest.size());
      if (wrote <= 0) throw std::runtime_error("write failed");
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    if (reader.next().kind != lsp::FrameRead::Kind::Message) throw std::runtime_error("the server ended");
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  child->stdin_fd.reset();
  (void)platform::wait_child_exit(child->pid);
  (void)platform::reap_child(child->pid);
  return summarise(std::move(times));
}

}  // namespace
}  // namespace zuvo

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::size_t requests = argc > 1 ? std::stoul(argv[1]) : 10000;
  // Alternating rounds, so a change of load on the machine touches both alike; medians of the rounds.
  std::vector<zuvo::Figures> ours, direct;
  for (int round = 0; round < 3; ++round) {
    direct.push_back(zuvo::direct_pipe(requests));
    ours.push_back(zuvo::through_lsp_send(requests));
  }
  auto middle = [](std::vector<zuvo::Figures> v, auto field) {
    std::vector<double> values;
    for (const auto& f : v) values.push_back(f.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  double ours_total = middle(ours, &zuvo::Figures::total_ms), direct_total = middle(direct, &zuvo::Figures::total_ms);
  double ours_median = middle(ours, &zuvo::Figures::median_us), direct_median = middle(direct, &zuvo::Figures::median_us);
  std::printf("lsp_send: %zu requests in %.0f ms (median %.1f us) through lsp_send, %.0f ms (median %.1f us) on a direct pipe; "
              "ratio %.2f (goal <= 1.5), %.1f us added at the median (goal < 1000)\n",
              requests, ours_total, ours_median, direct_total, direct_median, ours_total / direct_total, ours_median - direct_median);
  return 0;
}
