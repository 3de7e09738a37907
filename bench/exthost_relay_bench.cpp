// Frames through the extension host relay beside a direct loopback socket to the same host. Both
// run the echo host of tests/fixtures/exthost under Python: ours through exthost_send, the writer
// thread, the connection and the connection reader into the events queue; the reference writes the
// same frames on a socket of its own and reads the echoes with the same framing on a second thread.
// Goal: the relay's frames per second at least 0.5 times the direct socket's.
// Usage: exthost_relay_bench [frames]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "../tests/support/temp_folder.hpp"
#include "direct_host.hpp"
#include "exthost/host_connection.hpp"
#include "exthost/host_process.hpp"
#include "lsp/framing.hpp"

namespace zuvo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBatch = 100;
const std::filesystem::path kFakeHost = std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/fixtures/exthost/fake_host.py";

std::string payload(std::size_t i) { return fmt::format(R"({{"id":{},"method":"ping","params":"{}"}})", i, std::string(64, 'p')); }

double relay_rate(const std::filesystem::path& folder, std::size_t frames) {
  auto node = folder / "node";
  std::ofstream(node) << "#!/bin/sh\nif [ \"$1\" = --version ]; then echo v20.0.0; exit 0; fi\nexec /usr/bin/python3 '"
                      << kFakeHost.string() << "' \"$@\"\n";
  std::filesystem::permissions(node, std::filesystem::perms::owner_all);
  std::ofstream(folder / "host.cjs") << "echo\n";
  exthost::ExtHostState state;
  auto queue = std::make_shared<exthost::EventQueue>();
  auto started = exthost::exthost_spawn(state, {node, folder / "host.cjs", folder}, std::make_shared<exthost::ExtHostEmitter>(queue));
  if (!started) throw std::runtime_error(started.error().message());
  auto begin = Clock::now();
  std::thread sender([&] {
    for (std::size_t i = 0; i < frames; i += kBatch) {
      std::vector<std::string> batch;
      for (std::size_t j = i; j < std::min(frames, i + kBatch); ++j) batch.push_back(payload(j));
      if (!exthost::exthost_send(state, started->generation, batch)) throw std::runtime_error("send refused");
    }
  });
  std::size_t received = 0;
  while (received < frames) {
    for (const auto& event : queue->next_batch()) received += event.kind == exthost::ExtHostEvent::Kind::Message;
  }
  auto seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  sender.join();
  exthost::exthost_shutdown(state, std::chrono::milliseconds(0));
  return static_cast<double>(frames) / seconds;
}

double direct_rate(const std::filesystem::path& folder, std::size_t frames) {
  bench::DirectHost host("/usr/bin/python3", {kFakeHost.string(), "--enable-source-maps", (folder / "host.cjs").string()});
  auto begin = Clock::now();
  std::thread sender([&] {
    for (std::size_t i = 0; i < frames; i += kBatch) {
      std::string bytes;
      for (std::size_t j = i; j < std::min(frames, i + kBatch); ++j) bytes += lsp::frame_message(payload(j));
      host.write(bytes);
    }
  });
  for (std::size_t received = 0; received < frames; ++received) (void)host.next();
  auto seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  sender.join();
  return static_cast<double>(frames) / seconds;
}

}  // namespace
}  // namespace zuvo

int main(int argc, char** argv) {
  std::size_t frames = argc > 1 ? std::stoul(argv[1]) : 20000;
  zuvo::testing::TempFolder folder;
  std::ofstream(folder.path() / "host.cjs") << "echo\n";
  // Alternating rounds, so a change of load on the machine touches both alike.
  double relay = 0, direct = 0;
  for (int round = 0; round < 3; ++round) {
    direct += zuvo::direct_rate(folder.path(), frames);
    relay += zuvo::relay_rate(folder.path(), frames);
  }
  std::printf("exthost relay: %.0f frames/s through exthost_send, %.0f frames/s on a direct socket, ratio %.2f (goal >= 0.5)\n",
              relay / 3, direct / 3, relay / direct);
  return 0;
}
